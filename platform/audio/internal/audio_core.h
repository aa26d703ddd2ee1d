#pragma once
// The software mixer behind the audio system, shared by the game thread (producer of commands
// and parameters) and the mixing side (an output device thread, or the game thread itself for
// the null output). Internal to the platform layer.
//
// The mixing side owns every voice's playback state. Discrete events (play, stop, jump, release)
// reach it through a single-producer single-consumer ring; continuous parameters (volume, pitch,
// loop, routing, group gains) are per-voice atomics read once per buffer. It reports each voice's
// position and end back through atomics. Mix never allocates, waits or locks.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/internal/audio_stream.h"

namespace procession::detail {

// A fixed ring for one producer thread and one consumer thread.
template <class T, size_t N>
class SpscRing {
  static_assert((N & (N - 1)) == 0, "capacity must be a power of two");

 public:
  bool TryPush(const T& item) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == N) return false;
    items_[tail & (N - 1)] = item;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }
  bool TryPop(T& item) {
    const size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    item = items_[head & (N - 1)];
    head_.store(head + 1, std::memory_order_release);
    return true;
  }
  size_t Popped() const { return head_.load(std::memory_order_acquire); }
  size_t Pushed() const { return tail_.load(std::memory_order_relaxed); }

 private:
  std::array<T, N> items_{};
  alignas(64) std::atomic<size_t> head_{0};
  alignas(64) std::atomic<size_t> tail_{0};
};

struct AudioCommand {
  enum class Kind : uint8_t { Play, Stop, Seek, Release };
  Kind kind = Kind::Stop;
  bool attack = false;  // ramp in: the play starts inside the clip
  int32_t voice = 0;
  uint32_t generation = 0;
  const float* data = nullptr;    // Play: the clip's samples, kept alive by the game side
  AudioStream* stream = nullptr;  // Play, Seek: the stream of a streaming clip, kept alive likewise
  uint32_t segment = 0;           // Play, Seek: the stream's segment that starts at `position`
  int32_t channels = 0;
  int64_t frames = 0;
  double rate = 1;      // Play: clip frames per output frame at pitch 1
  double position = 0;  // Play, Seek: clip frame
  int64_t delayFrames = 0;
};

class AudioCore {
 public:
  static constexpr size_t kQueueCapacity = 4096;
  // Ramps that keep starts inside a clip, stops and ends of clips free of clicks (~2.7 ms).
  static constexpr int kRampFrames = 128;
  static constexpr double kPauseFadeSeconds = 0.005;
  // Sums above this level bend smoothly towards full scale instead of clipping.
  static constexpr float kSoftClipKnee = 0.8f;

  AudioCore(int sampleRate, int voices, AudioStreamFill streamFill = AudioStreamFill::Worker);
  AudioCore(const AudioCore&) = delete;
  AudioCore& operator=(const AudioCore&) = delete;
  ~AudioCore();

  int SampleRate() const { return sampleRate_; }
  int VoiceCount() const { return static_cast<int>(voices_.size()); }

  // ---- game thread ----
  int AcquireVoice();  // -1 when every voice is taken (logged once)
  void ReleaseVoice(int voice);
  // A new play or jump number for `voice`, never 0 and never reused while the voice is shared out
  // again, so a report of an earlier owner is never taken for the current one.
  uint32_t NextGeneration(int voice);
  // Starts `clip` on `voice`; the clip must be loaded, or streaming (a new stream then begins at
  // `position`). Keeps the clip and its stream alive until the mixing side can no longer read them.
  void Play(int voice, uint32_t generation, const std::shared_ptr<AudioClip>& clip, double position,
            int64_t delayFrames, bool attack);
  void Stop(int voice);
  void Seek(int voice, uint32_t generation, double position);
  void SetVolume(int voice, float volume) {
    BeforeChange();
    params_[voice].volume.store(volume, std::memory_order_relaxed);
  }
  void SetPitch(int voice, float pitch) {
    BeforeChange();
    params_[voice].pitch.store(pitch, std::memory_order_relaxed);
  }
  void SetLoop(int voice, bool loop) {
    BeforeChange();
    params_[voice].loop.store(loop, std::memory_order_relaxed);
    if (voiceStreams_[voice]) voiceStreams_[voice]->SetLoop(loop);
  }
  // The stream `voice` plays, or nullptr; and, once, its file's error and a warning of starved
  // frames, logged under the clip's name.
  const std::shared_ptr<AudioStream>& VoiceStream(int voice) const { return voiceStreams_[voice]; }
  void ReportStream(int voice);
  AudioStreamer& Streamer() { return *streamer_; }
  int64_t StreamCapacityFrames() const { return streamCapacity_; }
  void SetStreamCapacityFrames(int64_t frames) { streamCapacity_ = frames; }
  void SetGroup(int voice, int group) {
    BeforeChange();
    params_[voice].group.store(group, std::memory_order_relaxed);
  }
  // Reported playback of a voice: valid only when `generation` matches the last play or jump.
  // `position` is the clip frame the voice stood at once the mixer had produced `atFrame` frames
  // (FramesProduced's count), read together.
  struct Report {
    uint32_t generation;
    bool ended;
    double position;
    int64_t atFrame;
  };
  Report ReadReport(int voice) const;

  // Mixer parameters, in decibels, held on the game thread; their gains go to the mixing side.
  float GroupDecibels(int group) const { return decibels_[group]; }
  void SetGroupDecibels(int group, float decibels);
  float GroupGain(int group) const { return groupGains_[group].load(std::memory_order_relaxed); }

  // Whether a consumer exists. Without one the game thread applies commands itself (nothing plays).
  void SetConsumerAttached(bool attached);
  bool ConsumerAttached() const { return consumerAttached_; }
  // Whether Mix runs on the game thread (the null output, tests), where it may decode the stream
  // frames it needs before reading them; a device's thread never does, and a worker fills instead.
  void SetMixMayDecode(bool mayDecode);
  // Runs on the game thread before every command and parameter change. An output that mixes on
  // the game thread catches up to the game's clock there, so each change takes effect at the
  // moment the game logic made it rather than at the start of the frames mixed next.
  void SetBeforeChange(std::function<void()> hook) { beforeChange_ = std::move(hook); }

  // While paused the mix is silence and no voice moves on, so every sound resumes where it was.
  // The mix fades out over kPauseFadeSeconds when the pause begins (playing on, unheard by the
  // voices, a copy of where they stood) and back in when it ends, so neither edge clicks.
  void SetPaused(bool paused) { paused_.store(paused, std::memory_order_relaxed); }
  bool Paused() const { return paused_.load(std::memory_order_relaxed); }

  // ---- mixing side ----
  // Writes `frames` interleaved stereo frames to `out`.
  void Mix(float* out, int frames);
  int64_t FramesProduced() const { return framesProduced_.load(std::memory_order_acquire); }

  // Bounds a mixed sample to [-1, 1]; not-a-number becomes silence.
  static float SoftClip(float x);

 private:
  struct Params {
    std::atomic<float> volume{1.f};
    std::atomic<float> pitch{1.f};
    std::atomic<bool> loop{false};
    std::atomic<int> group{-1};
  };
  struct ReportSlot {
    std::atomic<uint32_t> sequence{0};  // odd while the mixing side writes the slot
    std::atomic<uint32_t> state{0};     // generation << 1 | ended
    std::atomic<double> position{0};
    std::atomic<int64_t> atFrame{0};
  };
  enum class Phase : uint8_t { Off, Playing, Holding };
  struct Voice {  // mixing side only
    Phase phase = Phase::Off;
    uint32_t generation = 0;
    bool ended = false;
    const float* data = nullptr;
    int32_t channels = 0;
    int64_t frames = 0;
    double rate = 1;
    double position = 0;
    int64_t delay = 0;
    AudioStream* stream = nullptr;  // read instead of `data` when set
    StreamCursor cursor;
    float envelope = 1;      // declick ramp, 0..1
    float envelopeStep = 0;  // per frame
    float gain = 0;          // volume × group gain reached at the end of the last buffer
    float holdLeft = 0, holdRight = 0;
  };
  struct Retired {
    size_t afterCommand;  // free once the mixing side has taken this many commands
    std::shared_ptr<AudioClip> clip;
    std::shared_ptr<AudioStream> stream;
  };

  void BeforeChange() {
    if (beforeChange_) beforeChange_();
  }
  bool Push(const AudioCommand& command);
  void Apply(const AudioCommand& command);
  void DrainCommands();
  // The voice's volume times its group's gain, which its gain ramps to over each buffer.
  float TargetGain(const Params& p) const;
  void RenderVoice(Voice& v, const Params& p, float* out, int frames);
  // Makes a streamed voice ready to read its next `frames`: binds it to its segment and, on the game
  // thread, decodes what it will read. False while the voice waits for its segment's first frame
  // (nothing is heard and nothing moves then).
  bool PrepareStream(Voice& v, int frames, double step);
  void MixPauseFade(float* out, int frames);
  void FadeIn(float* out, int frames);
  // The voice's channel count fixed at compile time (1 or 2) or read from the voice (0), and whether
  // it moves one clip frame per output frame, which opens the plain-run path.
  template <int kChannels, bool kUnitStep, bool kStreamed>
  void RenderVoiceWith(Voice& v, const Params& p, float* out, int frames, double step);
  void Publish(int index, const Voice& v, int64_t atFrame);
  void CollectRetired();

  int sampleRate_;
  std::vector<Voice> voices_;
  std::unique_ptr<Params[]> params_;
  std::unique_ptr<ReportSlot[]> reports_;
  SpscRing<AudioCommand, kQueueCapacity> queue_;
  std::array<std::atomic<float>, AudioMixer::kGroupCount> groupGains_;
  std::atomic<int64_t> framesProduced_{0};
  std::atomic<bool> paused_{false};
  std::atomic<bool> mixMayDecode_{false};
  // Mixing side: the pause fade.
  bool mixPaused_ = false;                // whether the last buffer was mixed paused
  float fadeGain_ = 1;                    // of the whole mix, 1 when not fading
  float fadeStep_ = 0;                    // per frame
  std::vector<Voice> fadeVoices_;         // the voices as they stood when the pause began, played out fading
  std::atomic<size_t> commandsTaken_{0};  // published after each buffer

  // Game thread only.
  std::array<float, AudioMixer::kGroupCount> decibels_{};
  std::vector<int> freeVoices_;
  std::vector<std::shared_ptr<AudioClip>> voiceClips_;
  std::vector<std::shared_ptr<AudioStream>> voiceStreams_;
  std::unique_ptr<AudioStreamer> streamer_;
  int64_t streamCapacity_ = AudioStream::kDefaultCapacityFrames;
  std::vector<uint32_t> generations_;
  std::vector<Retired> retired_;
  bool consumerAttached_ = false;
  std::function<void()> beforeChange_;
  bool warnedFull_ = false;
  bool warnedVoices_ = false;
};

}  // namespace procession::detail
