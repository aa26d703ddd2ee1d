#include "platform/audio/internal/audio_core.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/io/data_file.h"

namespace procession::detail {

AudioCore::AudioCore(int sampleRate, int voices, AudioStreamFill streamFill)
    : sampleRate_(sampleRate),
      voices_(static_cast<size_t>(std::max(voices, 1))),
      params_(std::make_unique<Params[]>(voices_.size())),
      reports_(std::make_unique<ReportSlot[]>(voices_.size())),
      fadeVoices_(voices_.size()),
      voiceClips_(voices_.size()),
      voiceStreams_(voices_.size()),
      streamer_(std::make_unique<AudioStreamer>(streamFill)),
      generations_(voices_.size(), 0) {
  for (auto& g : groupGains_) g.store(1.f, std::memory_order_relaxed);
  freeVoices_.reserve(voices_.size());
  for (int v = static_cast<int>(voices_.size()) - 1; v >= 0; --v) freeVoices_.push_back(v);
  retired_.reserve(64);
}

AudioCore::~AudioCore() = default;

// ---------------------------------------------------------------------------------------------
// Game thread

int AudioCore::AcquireVoice() {
  if (freeVoices_.empty()) {
    if (!warnedVoices_) {
      Log::Warning("Audio: all " + std::to_string(voices_.size()) + " voices are in use; a source stays silent");
      warnedVoices_ = true;
    }
    return -1;
  }
  int v = freeVoices_.back();
  freeVoices_.pop_back();
  Params& p = params_[v];
  p.volume.store(1.f, std::memory_order_relaxed);
  p.pitch.store(1.f, std::memory_order_relaxed);
  p.loop.store(false, std::memory_order_relaxed);
  p.group.store(-1, std::memory_order_relaxed);
  return v;
}

void AudioCore::ReleaseVoice(int voice) {
  if (voice < 0 || voice >= VoiceCount()) return;
  AudioCommand c;
  c.kind = AudioCommand::Kind::Release;
  c.voice = voice;
  // Until the release is taken the voice may still read its clip; a lost release keeps it for good.
  const bool sent = Push(c);
  if (voiceClips_[voice] || voiceStreams_[voice])
    retired_.push_back(
        {sent ? queue_.Pushed() : SIZE_MAX, std::move(voiceClips_[voice]), std::move(voiceStreams_[voice])});
  voiceClips_[voice].reset();
  voiceStreams_[voice].reset();
  freeVoices_.push_back(voice);
}

uint32_t AudioCore::NextGeneration(int voice) {
  uint32_t& g = generations_[voice];
  g = (g + 1) & 0x7fffffffu;  // reports keep it in 31 bits
  if (g == 0) g = 1;
  return g;
}

void AudioCore::Play(int voice, uint32_t generation, const std::shared_ptr<AudioClip>& clip, double position,
                     int64_t delayFrames, bool attack) {
  AudioCommand c;
  c.kind = AudioCommand::Kind::Play;
  c.voice = voice;
  c.generation = generation;
  c.attack = attack;
  std::shared_ptr<AudioStream> stream;
  if (clip && (clip->IsLoaded() || (clip->Streaming() && clip->SampleCount() > 0))) {
    c.data = clip->Data();
    c.channels = clip->Channels();
    c.frames = clip->SampleCount();
    c.rate = static_cast<double>(clip->Frequency()) / sampleRate_;
    if (!clip->IsLoaded()) {
      c.data = nullptr;
      stream = std::make_shared<AudioStream>(clip->Path(), clip->Channels(), clip->Frequency(), clip->SampleCount(),
                                             streamCapacity_);
      stream->SetLoop(params_[voice].loop.load(std::memory_order_relaxed));
      c.stream = stream.get();
      c.segment = stream->Restart(static_cast<int64_t>(std::floor(std::max(position, 0.0))));
    }
  }
  c.position = position;
  c.delayFrames = std::max<int64_t>(delayFrames, 0);
  if (!Push(c)) return;  // the voice goes on reading the old clip, which stays alive
  if (voiceClips_[voice] != clip || voiceStreams_[voice] != stream) {
    if (voiceClips_[voice] || voiceStreams_[voice])
      retired_.push_back({queue_.Pushed(), std::move(voiceClips_[voice]), std::move(voiceStreams_[voice])});
    voiceClips_[voice] = clip;
    voiceStreams_[voice] = std::move(stream);
  }
  if (voiceStreams_[voice]) {
    streamer_->Add(voiceStreams_[voice]);
    streamer_->Wake();
  }
}

void AudioCore::Stop(int voice) {
  AudioCommand c;
  c.kind = AudioCommand::Kind::Stop;
  c.voice = voice;
  Push(c);
}

void AudioCore::Seek(int voice, uint32_t generation, double position) {
  AudioCommand c;
  c.kind = AudioCommand::Kind::Seek;
  c.voice = voice;
  c.generation = generation;
  c.position = position;
  if (AudioStream* stream = voiceStreams_[voice].get()) {
    // The mix catches up first, so what it mixes before the jump still reads the old segment.
    BeforeChange();
    c.stream = stream;
    c.segment = stream->Restart(static_cast<int64_t>(std::floor(std::max(position, 0.0))));
  }
  Push(c);
  if (c.stream) streamer_->Wake();
}

void AudioCore::ReportStream(int voice) {
  AudioStream* stream = voiceStreams_[voice].get();
  if (!stream) return;
  const std::string error = stream->TakeError();
  const bool starved = stream->TakeStarvedWarning();
  if (error.empty() && !starved) return;
  const std::string name = voiceClips_[voice] ? DataKeyText(voiceClips_[voice]->Path()) : std::string("?");
  if (!error.empty()) Log::Error("Audio clip \"" + name + "\": " + error + "; the rest plays as silence");
  if (starved)
    Log::Warning("Audio clip \"" + name + "\": the music was not decoded in time; " +
                 std::to_string(stream->StarvedFrames()) + " frames so far played as silence");
}

void AudioCore::SetMixMayDecode(bool mayDecode) {
  mixMayDecode_.store(mayDecode, std::memory_order_relaxed);
  streamer_->SetWorkerAllowed(!mayDecode);
}

AudioCore::Report AudioCore::ReadReport(int voice) const {
  const ReportSlot& slot = reports_[voice];
  for (;;) {
    // Acquiring the even count makes the writes it closed visible. Each value is acquired too: the
    // writer stores it with release after marking the slot odd, so a value from a newer write brings
    // that odd mark along, and the second reading of the count cannot move above the value loads.
    const uint32_t s1 = slot.sequence.load(std::memory_order_acquire);
    if (s1 & 1u) continue;
    const uint32_t state = slot.state.load(std::memory_order_acquire);
    const double position = slot.position.load(std::memory_order_acquire);
    const int64_t atFrame = slot.atFrame.load(std::memory_order_acquire);
    if (slot.sequence.load(std::memory_order_relaxed) == s1) return {state >> 1, (state & 1u) != 0, position, atFrame};
  }
}

void AudioCore::SetGroupDecibels(int group, float decibels) {
  BeforeChange();
  decibels_[group] = decibels;
  groupGains_[group].store(AudioMixer::DecibelsToGain(decibels), std::memory_order_relaxed);
}

void AudioCore::SetConsumerAttached(bool attached) {
  consumerAttached_ = attached;
  if (!attached) {
    // The game thread becomes the consumer: apply what is queued so reports stay current.
    DrainCommands();
    for (int v = 0; v < VoiceCount(); ++v) Publish(v, voices_[v], FramesProduced());
    commandsTaken_.store(queue_.Popped(), std::memory_order_release);
    CollectRetired();
  }
}

bool AudioCore::Push(const AudioCommand& command) {
  BeforeChange();
  if (!queue_.TryPush(command)) {
    // Only a stalled device lets the queue fill; the command is lost rather than the game waiting.
    if (!warnedFull_) {
      Log::Error("Audio: the command queue to the output is full; a sound command was dropped");
      warnedFull_ = true;
    }
    return false;
  }
  warnedFull_ = false;
  if (!consumerAttached_) {
    DrainCommands();
    Publish(command.voice, voices_[command.voice], FramesProduced());
    commandsTaken_.store(queue_.Popped(), std::memory_order_release);
  }
  CollectRetired();
  return true;
}

void AudioCore::CollectRetired() {
  if (retired_.empty()) return;
  const size_t taken = commandsTaken_.load(std::memory_order_acquire);
  std::erase_if(retired_, [taken](const Retired& r) { return r.afterCommand <= taken; });
}

// ---------------------------------------------------------------------------------------------
// Mixing side

float AudioCore::SoftClip(float x) {
  // Identity up to the knee, then a tanh shoulder that meets it with the same slope and never
  // exceeds full scale. A damaged clip's huge samples overflow to infinity (full scale here) or,
  // summed with their opposite, to not-a-number, which is silenced: the device only ever gets
  // numbers in [-1, 1].
  const float a = std::fabs(x);
  if (a <= kSoftClipKnee) return x;
  if (std::isnan(x)) return 0;
  const float room = 1.f - kSoftClipKnee;
  const float bent = kSoftClipKnee + room * std::tanh((a - kSoftClipKnee) / room);
  return x < 0 ? -bent : bent;
}

void AudioCore::DrainCommands() {
  AudioCommand c;
  while (queue_.TryPop(c)) Apply(c);
}

void AudioCore::Apply(const AudioCommand& c) {
  if (c.voice < 0 || c.voice >= VoiceCount()) return;
  Voice& v = voices_[c.voice];
  switch (c.kind) {
    case AudioCommand::Kind::Play: {
      // A voice started again while it sounds keeps its gain as the start of the next buffer's ramp.
      const bool sounding = v.phase != Phase::Off && v.delay == 0;
      const float gainBefore = v.gain;
      v = Voice{};
      v.generation = c.generation;
      if ((!c.data && !c.stream) || c.frames <= 0 || c.channels <= 0) {
        v.ended = true;
        return;
      }
      v.phase = Phase::Playing;
      v.data = c.data;
      v.stream = c.stream;
      v.channels = c.channels;
      v.frames = c.frames;
      v.rate = c.rate;
      v.position = std::clamp(c.position, 0.0, static_cast<double>(c.frames - 1));
      v.delay = c.delayFrames;
      if (v.stream) {
        v.cursor.segment = c.segment;
        v.cursor.lapBase = -static_cast<int64_t>(std::floor(v.position));
      }
      if (c.attack) {
        v.envelope = 0;
        v.envelopeStep = 1.f / kRampFrames;
      }
      v.gain = sounding ? gainBefore : TargetGain(params_[c.voice]);
      break;
    }
    case AudioCommand::Kind::Stop:
      if (v.phase == Phase::Off) break;
      if (v.delay > 0) {
        v.phase = Phase::Off;  // never started: nothing to ramp
        break;
      }
      v.envelopeStep = -1.f / kRampFrames;
      break;
    case AudioCommand::Kind::Seek:
      v.generation = c.generation;
      if (v.frames > 0) v.position = std::clamp(c.position, 0.0, static_cast<double>(v.frames - 1));
      if (v.stream && c.stream == v.stream) {
        // A new segment: the voice waits for its first frame, as a play does.
        v.cursor = StreamCursor{};
        v.cursor.segment = c.segment;
        v.cursor.lapBase = -static_cast<int64_t>(std::floor(v.position));
      }
      break;
    case AudioCommand::Kind::Release: v = Voice{}; break;
  }
}

float AudioCore::TargetGain(const Params& p) const {
  const int group = p.group.load(std::memory_order_relaxed);
  const float groupGain =
      group >= 0 && group < AudioMixer::kGroupCount ? groupGains_[group].load(std::memory_order_relaxed) : 1.f;
  return std::clamp(p.volume.load(std::memory_order_relaxed), 0.f, 1.f) * groupGain;
}

void AudioCore::Publish(int index, const Voice& v, int64_t atFrame) {
  ReportSlot& slot = reports_[index];
  // One writer: a sequence count around the three values lets a reader take them as one. The values
  // are stored with release, each one ordered after the odd count, rather than relaxed behind one
  // release fence: the same pairing with the reader's acquire loads, and on x86 the same plain stores,
  // but one that ThreadSanitizer sees (it does not model standalone fences).
  const uint32_t s = slot.sequence.load(std::memory_order_relaxed);
  slot.sequence.store(s + 1, std::memory_order_relaxed);
  slot.state.store((v.generation << 1) | (v.ended ? 1u : 0u), std::memory_order_release);
  slot.position.store(v.position, std::memory_order_release);
  slot.atFrame.store(atFrame, std::memory_order_release);
  slot.sequence.store(s + 2, std::memory_order_release);
}

namespace {

// Adds f(k) for k in [0, n) in blocks of eight, which the compiler turns into vector instructions.
template <class F>
inline void InBlocks(int n, F f) {
  int k = 0;
  for (; k + 8 <= n; k += 8)
    for (int j = 0; j < 8; ++j) f(k + j);
  for (; k < n; ++k) f(k);
}

// The unit-step run: `n` whole clip frames from `src` added to `out` (which starts at output frame
// `first`) at the general loop's gain, (gainStart + gainSlope × frame) × envelope, with identical
// bits. At a constant gain that is gainStart × envelope: with a slope of ±0 the sum can differ only
// in the sign of a zero gain, and the output never holds a negative zero for it to show in.
template <int kChannels>
void AddRun(const float* __restrict src, int channels, float* __restrict out, int first, int n, float gainStart,
            float gainSlope, float envelope) {
  const int ch = kChannels > 0 ? kChannels : channels;
  if (gainSlope == 0) {
    const float g = gainStart * envelope;
    if constexpr (kChannels == 2) {
      InBlocks(2 * n, [&](int k) { out[k] += src[k] * g; });
    } else if constexpr (kChannels == 1) {
      InBlocks(n, [&](int k) {
        const float s = src[k] * g;
        out[2 * k] += s;
        out[2 * k + 1] += s;
      });
    } else {
      InBlocks(n, [&](int k) {
        out[2 * k] += src[k * ch] * g;
        out[2 * k + 1] += src[k * ch + 1] * g;
      });
    }
    return;
  }
  InBlocks(n, [&](int k) {
    const float g = (gainStart + gainSlope * static_cast<float>(first + k)) * envelope;
    const float left = src[k * ch];
    const float right = ch > 1 ? src[k * ch + 1] : left;
    out[2 * k] += left * g;
    out[2 * k + 1] += right * g;
  });
}

}  // namespace

void AudioCore::RenderVoice(Voice& v, const Params& p, float* out, int frames) {
  const double step = static_cast<double>(p.pitch.load(std::memory_order_relaxed)) * v.rate;
  if (v.stream) {
    if (!PrepareStream(v, frames, step)) return;
    if (step == 1.0) {
      switch (v.channels) {
        case 1: return RenderVoiceWith<1, true, true>(v, p, out, frames, step);
        case 2: return RenderVoiceWith<2, true, true>(v, p, out, frames, step);
        default: return RenderVoiceWith<0, true, true>(v, p, out, frames, step);
      }
    }
    switch (v.channels) {
      case 1: return RenderVoiceWith<1, false, true>(v, p, out, frames, step);
      case 2: return RenderVoiceWith<2, false, true>(v, p, out, frames, step);
      default: return RenderVoiceWith<0, false, true>(v, p, out, frames, step);
    }
  }
  if (step == 1.0) {
    switch (v.channels) {
      case 1: return RenderVoiceWith<1, true, false>(v, p, out, frames, step);
      case 2: return RenderVoiceWith<2, true, false>(v, p, out, frames, step);
      default: return RenderVoiceWith<0, true, false>(v, p, out, frames, step);
    }
  }
  switch (v.channels) {
    case 1: return RenderVoiceWith<1, false, false>(v, p, out, frames, step);
    case 2: return RenderVoiceWith<2, false, false>(v, p, out, frames, step);
    default: return RenderVoiceWith<0, false, false>(v, p, out, frames, step);
  }
}

bool AudioCore::PrepareStream(Voice& v, int frames, double step) {
  AudioStream& stream = *v.stream;
  const bool mayDecode = mixMayDecode_.load(std::memory_order_relaxed);
  const auto q = [&v] { return static_cast<int64_t>(std::floor(v.position)) + v.cursor.lapBase; };
  if (mayDecode && step > 0 && v.phase == Phase::Playing) {
    // Everything the buffer can read, its last frame's neighbour included.
    const int64_t reach = q() + static_cast<int64_t>(std::ceil(step * frames)) + 2;
    stream.FillSegment(v.cursor.segment, static_cast<uint64_t>(std::max<int64_t>(reach, 0)));
  }
  if (!v.cursor.bound) stream.Bind(v.cursor);
  if (v.cursor.started || v.delay >= frames || v.phase != Phase::Playing) return true;
  if (stream.Frame(v.cursor, q())) {
    v.cursor.started = true;
    return true;
  }
  // Waiting for the first frame spends what is left of the delay; a file that cannot be read ends
  // the play, and a stop ends it at once, as nothing was heard to ramp away.
  v.delay = 0;
  if (stream.Failed() || v.envelopeStep < 0) {
    v.phase = Phase::Off;
    v.ended = stream.Failed();
  }
  return false;
}

template <int kChannels, bool kUnitStep, bool kStreamed>
void AudioCore::RenderVoiceWith(Voice& v, const Params& p, float* out, int frames, double step) {
  const float target = TargetGain(p);
  const bool loop = p.loop.load(std::memory_order_relaxed);

  // The gain moves to its new value across the buffer so volume changes never step.
  const float gainStart = v.gain;
  const float gainSlope = (target - gainStart) / static_cast<float>(frames);
  v.gain = target;

  int i = 0;
  if (v.delay > 0) {
    const int64_t wait = std::min<int64_t>(v.delay, frames);
    v.delay -= wait;
    i = static_cast<int>(wait);
  }

  const double length = static_cast<double>(v.frames);
  const int64_t last = v.frames - 1;
  const int ch = kChannels > 0 ? kChannels : v.channels;
  const float* data = v.data;
  double pos = v.position;
  float envelope = v.envelope;
  float envelopeStep = v.envelopeStep;
  // A streamed frame not decoded in time is heard as silence, and counted.
  static constexpr float kSilentFrame[8] = {};
  int64_t starved = 0;

  for (; i < frames; ++i) {
    if constexpr (kUnitStep) {
      // On a whole frame with no ramp under way, interpolation adds nothing (at most the sign of a
      // zero, which the sum never shows): the frames up to the clip's last, whose neighbour is the
      // loop seam or the end, are a plain run. Clips hold finite samples only. A stream's run also
      // ends where its decoded frames end or its ring wraps.
      if (envelopeStep == 0 && v.phase == Phase::Playing && pos == std::floor(pos)) {
        const int64_t i0 = static_cast<int64_t>(pos);
        int n = static_cast<int>(std::min<int64_t>(frames - i, last - i0));
        const float* src = data + i0 * ch;
        if constexpr (kStreamed) {
          const int64_t q = i0 + v.cursor.lapBase;
          n = static_cast<int>(std::min<int64_t>(n, v.stream->Contiguous(v.cursor, q)));
          src = n > 0 ? v.stream->Frame(v.cursor, q) : nullptr;
        }
        if (n > 0) {
          AddRun<kChannels>(src, ch, out + 2 * i, i, n, gainStart, gainSlope, envelope);
          pos += n;
          i += n;
          if (i == frames) break;
        }
      }
    }
    float left, right;
    if (v.phase == Phase::Holding) {
      left = v.holdLeft;
      right = v.holdRight;
    } else {
      const int64_t i0 = static_cast<int64_t>(pos);
      const float frac = static_cast<float>(pos - static_cast<double>(i0));
      const float* a;
      const float* b;
      if constexpr (kStreamed) {
        const int64_t q0 = i0 + v.cursor.lapBase;
        a = v.stream->Frame(v.cursor, q0);
        // The neighbour is the next frame in play order (across the loop seam), or the final one held.
        b = i0 < last || loop ? v.stream->Frame(v.cursor, q0 + 1) : a;
        if (!a || !b) {
          a = b = kSilentFrame;
          ++starved;
        }
      } else {
        int64_t i1 = i0 + 1;
        if (i1 > last) i1 = loop ? 0 : last;  // across the loop seam, or hold the final frame
        a = data + i0 * ch;
        b = data + i1 * ch;
      }
      left = a[0] + (b[0] - a[0]) * frac;
      right = ch > 1 ? a[1] + (b[1] - a[1]) * frac : left;
      pos += step;
      if (pos >= length || pos < 0) {
        if (loop) {
          if constexpr (kStreamed) {
            // The stream goes on in play order: the next lap's frames follow this one's.
            v.cursor.lapBase += pos >= length ? static_cast<int64_t>(std::floor(pos / length)) * v.frames : -v.frames;
          }
          pos = std::fmod(pos, length);
          if (pos < 0) pos += length;
          if (pos >= length) pos = 0;
        } else {
          // The end: hold the last value and ramp it away instead of stepping to silence.
          v.phase = Phase::Holding;
          v.ended = true;
          v.holdLeft = left;
          v.holdRight = right;
          pos = step < 0 ? 0 : length;
          if (envelopeStep >= 0) envelopeStep = -1.f / kRampFrames;
        }
      }
    }
    const float g = (gainStart + gainSlope * static_cast<float>(i)) * envelope;
    out[2 * i] += left * g;
    out[2 * i + 1] += right * g;
    if (envelopeStep != 0) {
      envelope += envelopeStep;
      if (envelope >= 1.f) {
        envelope = 1.f;
        envelopeStep = 0;
      } else if (envelope <= 0.f) {
        v.phase = Phase::Off;
        break;
      }
    }
  }
  v.position = pos;
  v.envelope = envelope;
  v.envelopeStep = envelopeStep;
  if constexpr (kStreamed) {
    if (starved > 0) v.stream->AddStarved(starved);
  }
}

// The copies play on from where the voices stood, so the fade sounds like the music it ends; the
// voices themselves stay put. A copy whose voice has since taken another clip, or was released,
// stops: its clip may be gone.
void AudioCore::MixPauseFade(float* out, int frames) {
  if (fadeGain_ <= 0) return;
  const int n = std::min(frames, static_cast<int>(std::ceil(fadeGain_ / -fadeStep_)));
  for (size_t v = 0; v < fadeVoices_.size(); ++v) {
    Voice& copy = fadeVoices_[v];
    const Voice& live = voices_[v];
    if (copy.phase == Phase::Off) continue;
    if (copy.data != live.data || copy.frames != live.frames || copy.channels != live.channels ||
        copy.stream != live.stream || copy.cursor.segment != live.cursor.segment) {
      copy.phase = Phase::Off;
      continue;
    }
    RenderVoice(copy, params_[v], out, n);
  }
  for (int f = 0; f < n; ++f) {
    fadeGain_ = std::max(0.f, fadeGain_ + fadeStep_);
    out[2 * f] = SoftClip(out[2 * f] * fadeGain_);
    out[2 * f + 1] = SoftClip(out[2 * f + 1] * fadeGain_);
  }
  if (n < frames || fadeGain_ <= 0) fadeGain_ = 0;
}

void AudioCore::FadeIn(float* out, int frames) {
  for (int f = 0; f < frames && fadeGain_ < 1; ++f) {
    fadeGain_ = std::min(1.f, fadeGain_ + fadeStep_);
    out[2 * f] *= fadeGain_;
    out[2 * f + 1] *= fadeGain_;
  }
}

void AudioCore::Mix(float* out, int frames) {
  if (frames <= 0) return;
  DrainCommands();
  const size_t taken = queue_.Popped();
  std::fill(out, out + 2 * static_cast<size_t>(frames), 0.f);
  const bool paused = paused_.load(std::memory_order_relaxed);
  if (paused != mixPaused_) {
    mixPaused_ = paused;
    // Each fade starts from the level the other reached, so pausing and resuming quickly never jumps.
    const float step = static_cast<float>(1.0 / std::max(1.0, kPauseFadeSeconds * sampleRate_));
    fadeStep_ = paused ? -step : step;
    if (paused) std::copy(voices_.begin(), voices_.end(), fadeVoices_.begin());
  }
  if (paused) {
    MixPauseFade(out, frames);
    commandsTaken_.store(taken, std::memory_order_release);
    return;
  }
  for (size_t v = 0; v < voices_.size(); ++v) {
    Voice& voice = voices_[v];
    if (voice.phase == Phase::Off) continue;
    RenderVoice(voice, params_[v], out, frames);
    // What lies behind the voice is free for the stream's next frames.
    if (voice.stream && voice.phase == Phase::Playing)
      voice.stream->Release(voice.cursor, static_cast<int64_t>(std::floor(voice.position)) + voice.cursor.lapBase);
  }
  if (fadeGain_ < 1) FadeIn(out, frames);
  for (int s = 0; s < 2 * frames; ++s) out[s] = SoftClip(out[s]);
  const int64_t produced = FramesProduced() + frames;
  for (int v = 0; v < VoiceCount(); ++v) Publish(v, voices_[v], produced);
  framesProduced_.fetch_add(frames, std::memory_order_acq_rel);
  commandsTaken_.store(taken, std::memory_order_release);
}

}  // namespace procession::detail
