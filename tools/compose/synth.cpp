/*
 * Renders notes and effects to interleaved stereo by adding each sound, sample by sample, into the
 * buses of a Mix and then mastering the sum. The instrument functions shape oscillators or noise
 * with an envelope and write through Mix::Add, which also feeds the echo and room sends.
 * RenderScore then ducks and fades the dry buses, and Finish adds echo and room, joins the ducked
 * bus and calls Master. The ducking has to come before Finish, while the ducked bus is still
 * separate. One noise generator serves a whole render, so the order of its draws is part of the
 * result.
 */
#include "tools/compose/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace procession {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Held as a double so that i / kRate, with an integer i, gives fractional seconds.
constexpr double kRate = Synth::kSampleRate;

// Pitch 69 is 440 Hz and 12 steps double it: 81 gives 880 Hz, 57 gives 220 Hz.
double Frequency(double pitch) { return 440.0 * std::pow(2.0, (pitch - 69) / 12); }

// A small deterministic noise source.
class Noise {
 public:
  // A zero state would stay zero through the shifts and xors, so seed 0 is replaced by 1.
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Maps the 32-bit state to about -1 to 1; a state of 2147483648 gives 0.
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t state_;
};

// A state-variable filter: low, band and high outputs of one input, its cutoff settable per sample.
struct Filter {
  double low = 0, band = 0, high = 0;
  double resonance = 1.2;  // damping: 2 is none, towards 0 rings
  void Run(double in, double cutoff) {
    // The cap at a sixth of the rate, 8000 Hz, keeps f at 1 or below, where the filter is stable
    // for any damping above 0 and below 1.5. Higher cutoffs, such as 11000 in Crash, run at 8000.
    const double f = 2 * std::sin(kPi * std::min(cutoff, kRate / 6) / kRate);
    // The order matters: low takes the previous band, high takes the new low, and band takes the
    // new high.
    low += f * band;
    high = in - low - resonance * band;
    band += f * high;
  }
};

// Stereo buses the notes are written into before the effects and the mix.
struct Mix {
  explicit Mix(size_t frames)
      : left(frames), right(frames), duckedLeft(frames), duckedRight(frames), echo(frames), room(frames) {}
  std::vector<float> left, right;              // dry, not ducked
  std::vector<float> duckedLeft, duckedRight;  // dry, ducked by the kick
  std::vector<float> echo;                     // mono send to the echo
  std::vector<float> room;                     // mono send to the room
  size_t Frames() const { return left.size(); }

  // Adds a mono sample at `frame`, panned from -1 (left) to 1 (right).
  void Add(size_t frame, float value, float pan, bool ducked, float echoSend, float roomSend) {
    // Sounds may run past the end of the mix; the excess is dropped here, so callers need not
    // shorten them.
    if (frame >= left.size()) return;
    // Equal-power panning: at 0 both sides get 0.707 of the value, at 1 only the right gets any. A
    // pan outside -1 to 1 would take the root of a negative number.
    const float l = value * std::sqrt(0.5f * (1 - pan)), r = value * std::sqrt(0.5f * (1 + pan));
    (ducked ? duckedLeft : left)[frame] += l;
    (ducked ? duckedRight : right)[frame] += r;
    // The sends take the value before panning and whether or not it is ducked, so the duck never
    // touches what reaches the echo and the room.
    echo[frame] += value * echoSend;
    room[frame] += value * roomSend;
  }
};

// Attack, then full level until `length`, then an exponential release.
double Envelope(double t, double attack, double length, double release) {
  // With `length` 0 the full-level stage is skipped: Envelope(t, 0.002, 0, 1) rises for 2 ms and
  // then follows exp(-t), which callers use as a click-free start for their own decay.
  if (t < attack) return t / attack;
  if (t < length) return 1;
  return std::exp(-(t - length) / release);
}

// Phases count cycles, not radians, and may grow without limit, as only the fraction is used. Saw
// and Triangle both start a cycle at -1; at 0.25 Saw gives -0.5 and Triangle 0.
double Saw(double phase) { return 2 * (phase - std::floor(phase)) - 1; }
double Triangle(double phase) { return 1 - 4 * std::abs(phase - std::floor(phase) - 0.5); }

void Kick(Mix& mix, size_t at, float velocity, Noise& noise) {
  double phase = 0;
  for (size_t i = 0; i < static_cast<size_t>(0.45 * kRate); ++i) {
    const double t = i / kRate;
    // The pitch drops from 160 Hz towards 45 Hz and is about 87 Hz after 30 ms. Because it
    // changes, the phase is summed step by step rather than computed as frequency times t.
    phase += (45 + 115 * std::exp(-t / 0.03)) / kRate;
    const double body = std::sin(2 * kPi * phase) * std::exp(-t / 0.2);
    const double click = noise.Next() * std::exp(-t / 0.002) * 0.25;
    // The tanh bounds the sum of body and click, so no sample exceeds 0.65 times the velocity
    // before panning.
    mix.Add(at + i, static_cast<float>(std::tanh(1.6 * (body + click)) * 0.65 * velocity), 0, false, 0, 0.02f);
  }
}

void Snare(Mix& mix, size_t at, float velocity, Noise& noise) {
  Filter f;
  f.resonance = 1.0;
  for (size_t i = 0; i < static_cast<size_t>(0.35 * kRate); ++i) {
    const double t = i / kRate;
    f.Run(noise.Next(), 2600);
    // The tone dies away faster than the rattle, 0.045 s against 0.075 s, so the noise is what
    // lingers.
    const double tone = std::sin(2 * kPi * 185 * t) * std::exp(-t / 0.045) * 0.5;
    const double rattle = (f.band * 0.55 + f.high * 0.12) * std::exp(-t / 0.075);
    mix.Add(at + i, static_cast<float>((tone + rattle) * 0.55 * velocity), 0.05f, false, 0.02f, 0.3f);
  }
}

void Clap(Mix& mix, size_t at, float velocity, Noise& noise) {
  Filter f;
  for (size_t i = 0; i < static_cast<size_t>(0.3 * kRate); ++i) {
    const double t = i / kRate;
    f.Run(noise.Next(), 1400);
    double env = std::exp(-t / 0.09) * 0.5;
    // Three short bursts 11 ms apart sit on a longer tail. When the third starts, the second is
    // down to exp(-2.2), about 0.11, so they are heard apart.
    for (double burst : {0.0, 0.011, 0.022})
      if (t >= burst) env += std::exp(-(t - burst) / 0.005);
    mix.Add(at + i, static_cast<float>(f.band * env * 0.5 * velocity), -0.1f, false, 0, 0.35f);
  }
}

void Hat(Mix& mix, size_t at, float velocity, Noise& noise, double decay) {
  Filter a, b;
  // Six decay times bring the level to exp(-6), about 0.0025, before the cut. A decay of 0.022
  // renders 0.132 s and one of 0.11 renders 0.66 s.
  for (size_t i = 0; i < static_cast<size_t>(decay * 6 * kRate); ++i) {
    const double t = i / kRate;
    a.Run(noise.Next(), 7000);
    b.Run(a.high, 9000);
    mix.Add(at + i, static_cast<float>(b.high * std::exp(-t / decay) * 0.12 * velocity), 0.3f, false, 0.05f, 0.08f);
  }
}

// A cymbal that opens a section: bright noise with a metallic ring, fading over two seconds.
void Crash(Mix& mix, size_t at, float velocity, Noise& noise) {
  Filter a, b;
  a.resonance = 0.6;
  for (size_t i = 0; i < static_cast<size_t>(2.2 * kRate); ++i) {
    const double t = i / kRate;
    a.Run(noise.Next(), 5200);
    b.Run(a.high + 0.4 * a.band, 11000);
    // Envelope adds a 1 ms rise and also a one-second decay of its own. Together with the 0.6 s
    // term, the long part falls with a time constant of 0.375 s.
    const double env = (std::exp(-t / 0.6) + 0.6 * std::exp(-t / 0.05)) * Envelope(t, 0.001, 0, 1);
    mix.Add(at + i, static_cast<float>(b.low * env * 0.08 * velocity), -0.35f, false, 0, 0.25f);
  }
}

void Bass(Mix& mix, const ScoreNote& n, size_t at) {
  const double freq = Frequency(n.pitch);
  Filter f;
  f.resonance = 0.9;
  double phase = 0;
  const double end = n.length + 0.25;
  for (size_t i = 0; i < static_cast<size_t>(end * kRate); ++i) {
    const double t = i / kRate;
    phase += freq / kRate;
    const double osc = 0.55 * Saw(phase) + 0.6 * std::sin(2 * kPi * phase);
    // The cutoff falls from 1260 Hz towards 160 Hz, which gives each note a bright start and a
    // dark body.
    f.Run(osc, 160 + 1100 * std::exp(-t / 0.09));
    // The release starts at 92% of the length, which leaves a small gap before a note that follows
    // directly.
    const double env = Envelope(t, 0.004, n.length * 0.92, 0.04);
    mix.Add(at + i, static_cast<float>(f.low * env * 0.5 * n.velocity), 0, true, 0, 0);
  }
}

void Pad(Mix& mix, const ScoreNote& n, size_t at) {
  const double freq = Frequency(n.pitch);
  static constexpr double kDetune[] = {-0.006, 0.0, 0.0065};
  static constexpr float kPan[] = {-0.6f, 0.0f, 0.6f};
  Filter f[3];
  // Different starting phases keep the three saws from jumping together on the first sample.
  double phase[3] = {0.13, 0.57, 0.91};
  const double end = n.length + 0.9;
  for (size_t i = 0; i < static_cast<size_t>(end * kRate); ++i) {
    const double t = i / kRate;
    const double env = Envelope(t, 0.35, n.length, 0.45);
    // The sweep follows score time, not time within the note, so notes sounding together move as
    // one. It ranges from 400 to 1400 Hz. Only this line uses n.time; `at` places the note.
    const double cutoff = 900 + 500 * std::sin(2 * kPi * 0.15 * (n.time + t));
    for (int v = 0; v < 3; ++v) {
      phase[v] += freq * (1 + kDetune[v]) / kRate;
      f[v].Run(Saw(phase[v]), cutoff);
      mix.Add(at + i, static_cast<float>(f[v].low * env * 0.08 * n.velocity), kPan[v], true, 0, 0.45f);
    }
  }
}

void Arp(Mix& mix, const ScoreNote& n, size_t at, float pan) {
  const double freq = Frequency(n.pitch);
  Filter f;
  double phase = 0;
  // The length only sets where rendering stops, at most 0.75 s; the decay below is the same for
  // short and long notes.
  const double end = std::min(n.length, 0.4) + 0.35;
  for (size_t i = 0; i < static_cast<size_t>(end * kRate); ++i) {
    const double t = i / kRate;
    phase += freq / kRate;
    // The second term is a square wave taken from the sign of the saw, at half amplitude.
    const double osc = 0.7 * Triangle(phase) + 0.3 * (Saw(phase) > 0 ? 0.5 : -0.5);
    f.Run(osc, 1200 + 3500 * std::exp(-t / 0.05));
    const double env = Envelope(t, 0.002, 0, 1) * std::exp(-t / 0.16);
    mix.Add(at + i, static_cast<float>(f.low * env * 0.17 * n.velocity), pan, true, 0.35f, 0.25f);
  }
}

void Lead(Mix& mix, const ScoreNote& n, size_t at, const std::string& voice, Noise& noise) {
  const double freq = Frequency(n.pitch);
  Filter f, breath;
  double phase = 0, modPhase = 0;
  // Any voice other than "flute" or "square" takes the last branch below, but only "bell" itself
  // gets the long tail and no vibrato.
  const bool bell = voice == "bell";
  const double end = n.length + (bell ? 1.2 : 0.2);
  for (size_t i = 0; i < static_cast<size_t>(end * kRate); ++i) {
    const double t = i / kRate;
    // Vibrato grows in after the attack, as a player would let it.
    const double vibrato = bell ? 0 : 0.0045 * std::min(1.0, std::max(0.0, (t - 0.18) / 0.3));
    // From 0.18 s to 0.48 s the vibrato depth grows from nothing to 0.45% of the frequency.
    phase += freq * (1 + vibrato * std::sin(2 * kPi * 5.3 * t)) / kRate;
    double value = 0;
    if (voice == "flute") {
      const double p = 2 * kPi * phase;
      // The noise is filtered around the octave above the note, so the breath follows the pitch.
      breath.Run(noise.Next(), freq * 2);
      value = (std::sin(p) + 0.18 * std::sin(2 * p) + 0.06 * std::sin(3 * p) + 0.12 * breath.band) *
              Envelope(t, 0.045, n.length, 0.08) * 0.3;
    } else if (voice == "square") {
      // The wave is high for 32% of each cycle, not half of it.
      const double duty = phase - std::floor(phase) < 0.32 ? 1.0 : -1.0;
      f.Run(duty, 1400 + 2400 * std::exp(-t / 0.12));
      value = f.low * Envelope(t, 0.008, n.length, 0.06) * 0.17;
    } else {
      // The modulator runs at 3.5 times the note, and a ratio that is not whole gives inharmonic,
      // bell-like partials. As the index decays, the tone settles to a plain sine.
      modPhase += freq * 3.5 / kRate;
      const double index = 2.2 * std::exp(-t / 0.25);
      value = std::sin(2 * kPi * phase + index * std::sin(2 * kPi * modPhase)) * Envelope(t, 0.002, 0, 1) *
              std::exp(-t / 0.7) * 0.28;
    }
    mix.Add(at + i, static_cast<float>(value * n.velocity), 0.1f, false, 0.22f, 0.35f);
  }
}

// A room: four damped combs per side into two all-passes (the classic Schroeder layout).
void Room(const std::vector<float>& in, std::vector<float>& left, std::vector<float>& right, float level) {
  struct Comb {
    std::vector<float> line;
    size_t at = 0;
    float store = 0;
    float Run(float x) {
      const float out = line[at];
      // The low-pass in the feedback makes high frequencies die first, and the 0.8 keeps the loop
      // gain below 1 so that the ring decays.
      store = out * 0.75f + store * 0.25f;
      line[at] = x + store * 0.8f;
      at = (at + 1) % line.size();
      return out;
    }
  };
  struct AllPass {
    std::vector<float> line;
    size_t at = 0;
    float Run(float x) {
      // Reading before writing makes the delay the full length of the line. A single 1 comes out
      // as -1 at once, then 1, 0.5, 0.25 and so on, one line length apart.
      const float delayed = line[at];
      line[at] = x + delayed * 0.5f;
      at = (at + 1) % line.size();
      return delayed - x;
    }
  };
  auto make = [](std::initializer_list<int> combs, std::initializer_list<int> passes) {
    std::pair<std::vector<Comb>, std::vector<AllPass>> side;
    for (int n : combs) side.first.push_back({std::vector<float>(static_cast<size_t>(n)), 0, 0});
    for (int n : passes) side.second.push_back({std::vector<float>(static_cast<size_t>(n)), 0});
    return side;
  };
  auto l = make({1557, 1617, 1491, 1422}, {556, 441});
  // Each right-hand line is 23 samples longer than its left-hand partner, so one mono input rings
  // differently on the two sides.
  auto r = make({1580, 1640, 1514, 1445}, {579, 464});
  for (size_t i = 0; i < in.size(); ++i) {
    // A steady input grows fivefold in a comb, 1 / (1 - 0.8), so 0.2 brings each comb back to its
    // input level.
    const float x = in[i] * 0.2f;
    float a = 0, b = 0;
    for (auto& c : l.first) a += c.Run(x);
    for (auto& c : r.first) b += c.Run(x);
    for (auto& p : l.second) a = p.Run(a);
    for (auto& p : r.second) b = p.Run(b);
    left[i] += a * level;
    right[i] += b * level;
  }
}

// A ping-pong echo of `delay` seconds.
void Echo(const std::vector<float>& in, std::vector<float>& left, std::vector<float>& right, double delay) {
  const size_t d = static_cast<size_t>(delay * kRate);
  std::vector<float> l(in.size()), r(in.size());
  Filter tone;
  for (size_t i = 0; i < in.size(); ++i) {
    // The first `d` frames have no history to read. A round trip through both lines takes 2 * d
    // frames and scales the signal by 0.4 * 0.7 = 0.28, before the filter.
    const float fromRight = i >= d ? r[i - d] : 0;
    const float fromLeft = i >= d ? l[i - d] : 0;
    tone.Run(in[i] + fromRight * 0.4f, 3500);
    l[i] = static_cast<float>(tone.low);
    r[i] = fromLeft * 0.7f;
    left[i] += fromLeft * 0.5f;
    right[i] += r[i] * 0.6f + fromLeft * 0.1f;
  }
}

// Brings the mix to a steady loudness, rounds off the drum peaks that stand above it and leaves the
// peak at -1 dBFS.
// A short effect, mostly ring-out, is only brought to its peak.
void Master(std::vector<float>& left, std::vector<float>& right, bool music, std::vector<float>& out) {
  double sum = 0;
  // The small floors here and below keep a silent mix from dividing by zero.
  float rawPeak = 1e-6f;
  for (size_t i = 0; i < left.size(); ++i) {
    sum += left[i] * left[i] + right[i] * right[i];
    rawPeak = std::max({rawPeak, std::abs(left[i]), std::abs(right[i])});
  }
  // The mean is over the samples of both channels; the lower bound of 1 covers an empty mix.
  const double rms = std::sqrt(sum / std::max<size_t>(1, 2 * left.size()));
  // -16 dBFS before the rounding for music; an effect's peak just reaches the knee.
  const float drive = music ? static_cast<float>(0.16 / std::max(rms, 1e-6)) : 0.8f / rawPeak;
  out.resize(left.size() * 2);
  float peak = 1e-6f;
  for (size_t i = 0; i < left.size(); ++i) {
    // A music mix with an RMS of 0.08 gets drive 2, so a peak of 0.9 becomes tanh(1.8), about
    // 0.95. An effect's peak becomes tanh(0.8), about 0.66, and the gain below lifts it to 0.891.
    out[2 * i] = std::tanh(left[i] * drive);
    out[2 * i + 1] = std::tanh(right[i] * drive);
    peak = std::max({peak, std::abs(out[2 * i]), std::abs(out[2 * i + 1])});
  }
  const float gain = 0.891f / peak;  // -1 dBFS
  for (float& v : out) v *= gain;
}

// Adds into the mix's own buses, so it may run only once per mix, after any ducking or fading.
std::vector<float> Finish(Mix& mix, double echoDelay, bool music = false) {
  Echo(mix.echo, mix.left, mix.right, echoDelay);
  Room(mix.room, mix.left, mix.right, 0.35f);
  for (size_t i = 0; i < mix.Frames(); ++i) {
    mix.left[i] += mix.duckedLeft[i];
    mix.right[i] += mix.duckedRight[i];
  }
  std::vector<float> out;
  Master(mix.left, mix.right, music, out);
  return out;
}

}  // namespace

std::vector<float> Synth::RenderScore(const Score& score) {
  // A 60 s score gives 62.5 * 48000 = 3000000 frames, and twice as many floats once interleaved.
  Mix mix(static_cast<size_t>((score.length + kTail) * kRate));
  Noise noise(0x51ab1e);
  // Counts arpeggio notes alone, so they alternate left and right in list order whatever lies
  // between them.
  int arpIndex = 0;
  for (const ScoreNote& n : score.notes) {
    const size_t at = static_cast<size_t>(std::llround(n.time * kRate));
    switch (n.instrument) {
      case ScoreNote::Instrument::Kick: Kick(mix, at, n.velocity, noise); break;
      case ScoreNote::Instrument::Snare: Snare(mix, at, n.velocity, noise); break;
      case ScoreNote::Instrument::Clap: Clap(mix, at, n.velocity, noise); break;
      case ScoreNote::Instrument::Hat: Hat(mix, at, n.velocity, noise, 0.022); break;
      case ScoreNote::Instrument::OpenHat: Hat(mix, at, n.velocity, noise, 0.11); break;
      case ScoreNote::Instrument::Crash: Crash(mix, at, n.velocity, noise); break;
      case ScoreNote::Instrument::Bass: Bass(mix, n, at); break;
      case ScoreNote::Instrument::Pad: Pad(mix, n, at); break;
      case ScoreNote::Instrument::Arp: Arp(mix, n, at, (arpIndex++ % 2 == 0) ? -0.35f : 0.35f); break;
      case ScoreNote::Instrument::Lead: Lead(mix, n, at, score.leadVoice, noise); break;
    }
  }
  // The kick ducks the pad and the bass for a moment, so that the low end breathes with the beat.
  std::vector<float> duck(mix.Frames(), 1.0f);
  for (const ScoreNote& n : score.notes) {
    if (n.instrument != ScoreNote::Instrument::Kick) continue;
    const size_t at = static_cast<size_t>(std::llround(n.time * kRate));
    // The gain drops to 0.55 at the kick, is back at about 0.83 after 90 ms and about 0.98 at the
    // end. Taking the minimum keeps overlapping kicks from ducking deeper than one.
    for (size_t i = 0; i < static_cast<size_t>(0.3 * kRate) && at + i < duck.size(); ++i)
      duck[at + i] = std::min(duck[at + i], static_cast<float>(1 - 0.45 * std::exp(-(i / kRate) / 0.09)));
  }
  for (size_t i = 0; i < mix.Frames(); ++i) {
    mix.duckedLeft[i] *= duck[i];
    mix.duckedRight[i] *= duck[i];
  }
  // The last bar fades out over the tail.
  const size_t fadeFrom = static_cast<size_t>(score.length * kRate);
  for (size_t i = fadeFrom; i < mix.Frames(); ++i) {
    // A quarter cosine: 1 where the tail begins, 0.707 halfway, and almost 0 at the last frame.
    const float g = static_cast<float>(std::cos(0.5 * kPi * static_cast<double>(i - fadeFrom) / (kTail * kRate)));
    mix.left[i] *= g;
    mix.right[i] *= g;
    mix.duckedLeft[i] *= g;
    mix.duckedRight[i] *= g;
  }
  return Finish(mix, score.StepSeconds() * 3, true);
}

// The names must match the comparisons in RenderEffect, which returns nothing for a name it
// doesn't test. The list is built once, so the reference stays valid.
const std::vector<std::string>& Synth::EffectNames() {
  static const std::vector<std::string> names = {"hit", "miss", "whoosh-in", "whoosh-out", "success", "failed"};
  return names;
}

std::vector<float> Synth::RenderEffect(const std::string& name) {
  // A new generator per call makes an effect independent of those rendered before it.
  Noise noise(0xeffec7);
  auto note = [](double time, int pitch, double length, float velocity = 1) {
    ScoreNote n;
    n.time = time;
    n.pitch = pitch;
    n.length = length;
    n.velocity = velocity;
    return n;
  };
  if (name == "hit") {
    Mix mix(static_cast<size_t>(0.6 * kRate));
    for (size_t i = 0; i < static_cast<size_t>(0.12 * kRate); ++i) {
      const double t = i / kRate;
      // The phase's slope is 1320 - 4000 * t, so the pitch falls from 1320 Hz to 840 Hz over the
      // 0.12 s.
      const double tock = std::sin(2 * kPi * (1320 * t - 2000 * t * t)) * std::exp(-t / 0.025);
      mix.Add(i, static_cast<float>(tock * 0.5 + noise.Next() * std::exp(-t / 0.004) * 0.2), 0, false, 0, 0.2f);
    }
    // The bell would ring for 1.25 s, but Add drops what lies beyond the 0.6 s mix.
    Lead(mix, note(0, 88, 0.05, 0.9f), 0, "bell", noise);
    return Finish(mix, 0.09);
  }
  if (name == "miss") {
    Mix mix(static_cast<size_t>(0.5 * kRate));
    Filter f;
    for (size_t i = 0; i < static_cast<size_t>(0.3 * kRate); ++i) {
      const double t = i / kRate;
      // The slope here is 110 - 120 * t, a fall from 110 Hz to 74 Hz.
      f.Run(Saw(t * (110 - 60 * t)) + noise.Next() * 0.4, 700);
      mix.Add(i, static_cast<float>(f.low * Envelope(t, 0.004, 0, 1) * std::exp(-t / 0.09) * 0.8), 0, false, 0, 0.1f);
    }
    return Finish(mix, 0.1);
  }
  if (name == "whoosh-in" || name == "whoosh-out") {
    const bool in = name == "whoosh-in";
    const double length = 0.4;
    Mix mix(static_cast<size_t>((length + 0.3) * kRate));
    Filter f;
    f.resonance = 0.5;
    for (size_t i = 0; i < static_cast<size_t>(length * kRate); ++i) {
      const double x = i / kRate / length;  // 0 to 1 over the sweep
      const double sweep = in ? x : 1 - x;
      // The power spaces the sweep evenly in octaves, from 250 to 3500 Hz, passing about 935 Hz
      // halfway.
      f.Run(noise.Next(), 250 * std::pow(14.0, sweep));
      // In swells late and stops short; out bursts early and trails away.
      const double env = std::sin(kPi * std::pow(x, in ? 1.6 : 0.6)) * 0.45;
      // The inward sweep pans from -0.3 to 0.3, the outward one the other way.
      mix.Add(i, static_cast<float>(f.band * env), static_cast<float>(in ? 0.6 * x - 0.3 : 0.3 - 0.6 * x), false, 0,
              0.2f);
    }
    return Finish(mix, 0.1);
  }
  if (name == "success" || name == "failed") {
    const bool won = name == "success";
    Mix mix(static_cast<size_t>(2.0 * kRate));
    // Success climbs a C major arpeggio; failure steps down through C minor.
    const std::vector<int> pitches = won ? std::vector<int>{72, 76, 79, 84} : std::vector<int>{67, 63, 60};
    const double gap = won ? 0.09 : 0.2;
    for (size_t k = 0; k < pitches.size(); ++k) {
      const ScoreNote n = note(k * gap, pitches[k], won ? 0.12 : 0.22, 0.9f);
      Lead(mix, n, static_cast<size_t>(n.time * kRate), won ? "bell" : "square", noise);
      // The pad doubles each bell note an octave lower and holds past the next notes, so they
      // build up a chord.
      if (won) Pad(mix, note(k * gap, pitches[k] - 12, 0.5, 0.8f), static_cast<size_t>(n.time * kRate));
    }
    return Finish(mix, 0.15);
  }
  return {};
}

}  // namespace procession
