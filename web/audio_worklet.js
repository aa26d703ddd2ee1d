// The game's sound on the browser's audio thread: each render quantum takes the next frames from
// the ring the game's mixer thread fills (in the program's shared memory, see
// platform/web/web_backends.cpp) and reports how far it has read and when, for the game's music
// clock. Frames not yet mixed play as silence and are not skipped: the count stays the mixer's.
class ProcessionRing extends AudioWorkletProcessor {
  constructor() {
    super();
    this.ready = false;
    this.port.onmessage = (event) => {
      const { memory, shared, ring, capacity } = event.data;
      // The shared block: written and read frame counts (64-bit), the report's sequence count
      // (32-bit, odd while written), its time (a double) and its read count (64-bit).
      this.counts = new BigInt64Array(memory, shared, 2);
      this.sequence = new Int32Array(memory, shared + 16, 1);
      this.reportTime = new Float64Array(memory, shared + 24, 1);
      this.reportRead = new BigInt64Array(memory, shared + 32, 1);
      this.ring = new Float32Array(memory, ring, capacity * 2);
      this.capacity = capacity;
      this.ready = true;
    };
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out.length > 1 ? out[1] : null;
    if (!this.ready) return true;
    const frames = left.length;
    const written = Number(Atomics.load(this.counts, 0));
    let read = Number(Atomics.load(this.counts, 1));
    const take = Math.max(0, Math.min(frames, written - read));
    for (let i = 0; i < take; i++) {
      const at = ((read + i) % this.capacity) * 2;
      left[i] = this.ring[at];
      if (right) right[i] = this.ring[at + 1];
    }
    for (let i = take; i < frames; i++) {
      left[i] = 0;
      if (right) right[i] = 0;
    }
    read += take;
    Atomics.store(this.counts, 1, BigInt(read));
    Atomics.add(this.sequence, 0, 1);
    this.reportTime[0] = currentTime;
    Atomics.store(this.reportRead, 0, BigInt(read));
    Atomics.add(this.sequence, 0, 1);
    return true;
  }
}

registerProcessor('procession-ring', ProcessionRing);
