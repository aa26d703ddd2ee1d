#pragma once
// The SDL2 output device: stereo float frames pulled from the software mixer on SDL's audio
// thread. Internal to the platform layer.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio.h"

namespace procession::detail {

class AudioCore;

class SdlAudioDevice {
 public:
  // Opens the default output at `sampleRate` with a buffer of `bufferFrames`, paused: nothing is
  // pulled from the mixer until Start. nullptr with `error` set when SDL has no usable audio output.
  static std::unique_ptr<SdlAudioDevice> Open(std::shared_ptr<AudioCore> core, int sampleRate, int bufferFrames,
                                              std::string& error);
  ~SdlAudioDevice();
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // Becomes the mixer's consumer and begins pulling buffers on SDL's audio thread.
  void Start();

  const std::string& DriverName() const { return driver_; }
  // SDL's dummy and disk drivers make no sound; the game treats them as no device.
  bool IsSilentDriver() const { return driver_ == "dummy" || driver_ == "disk"; }
  int BufferFrames() const { return bufferFrames_; }
  // The frames SDL holds beyond the buffer a callback has just filled: the one it plays from. Through
  // PulseAudio at 512 frames a note is heard about two buffers after the callback that mixed it ends
  // (measured with scripts/measure_timing.sh); smaller buffers are held longer by the server, which
  // SDL does not say.
  int LatencyFrames() const { return bufferFrames_; }
  // Frames heard by now: the last report carried forward on the clock (HeardFramesAt), no more than
  // were produced.
  int64_t PlaybackFrames() const;
  // The last callback: the frames produced by its end, those not yet heard then (its own buffer
  // and the latency above), and when it ran, in seconds of ClockNow's clock.
  AudioOutputReport LastReport() const;
  double ClockNow() const;

 private:
  SdlAudioDevice() = default;
  static void Callback(void* self, unsigned char* stream, int bytes);
  // The frames produced and the moment of the last callback, read consistently under its sequence count.
  void ReadLastCallback(int64_t& produced, int64_t& stamp) const;

  std::shared_ptr<AudioCore> core_;
  uint32_t device_ = 0;
  int sampleRate_ = 0;
  int bufferFrames_ = 0;
  std::string driver_;
  // Written only by the callback under a sequence count, so the reader never blocks it.
  std::atomic<uint64_t> sequence_{0};
  std::atomic<int64_t> produced_{0};
  std::atomic<int64_t> stampNanos_{0};
};

}  // namespace procession::detail
