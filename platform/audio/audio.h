#pragma once
// Audio: decoded clips, audio source components, the mixer with its five groups and exposed
// decibel parameters, and the audio system that mixes every playing source into one output.
//
// Threads: clips, sources, the mixer and the system are used from the engine's thread only. The
// output device mixes on its own thread (or, for the null device, at the end of every frame
// step); the game thread reaches it through a lock-free queue and per-voice atomics, so the
// mixing side never allocates, never waits and never takes a lock. Streaming clips are decoded
// ahead by a worker thread of the audio system's (or by FillStreams), into rings the mixing side
// reads through atomics alone.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace procession {

namespace detail {
class AudioCore;
class AudioOutput;
struct OpenedAudioDevice;
}  // namespace detail
class AudioMixer;
class AudioSystem;

// ---------------------------------------------------------------------------------------------
// Clips

// A sound clip: interleaved float PCM in [-1, 1]. A clip opened from a file knows its format and
// length at once and decodes its samples on LoadAudioData (or on its first play). The samples never
// change once loaded, so the mixing thread reads them without locks. LoadAudioDataInBackground
// decodes on a worker thread ahead of time; the worker owns copies of what it needs and its result
// is taken on the engine's thread by the next LoadAudioData, so nothing else about the clip is shared.
//
// A streaming clip (music) is never decoded whole by a play: each play reads the file in pieces into
// a decode-ahead buffer of its own (see AudioSystem::FillStreams), so a play starts at once and holds
// a second or so of samples rather than the whole clip. Played backwards, it is decoded whole.
class AudioClip {
 public:
  enum class LoadState { Unloaded, Loaded, Failed };
  // Clips opened from a file and longer than this stream unless told otherwise.
  static constexpr float kStreamAboveSeconds = 10.f;

  // Reads the header of a WAV (PCM 8/16/24/32-bit or 32/64-bit float) or Ogg Vorbis file. A
  // missing, truncated or malformed file logs one error naming the file and gives nullptr. The
  // clip's name is the file name without folder and extension.
  static std::shared_ptr<AudioClip> Open(const std::string& path);
  // The same without logging: `error` receives the one line.
  static std::shared_ptr<AudioClip> Open(const std::string& path, std::string& error);
  // Opens and decodes at once.
  static std::shared_ptr<AudioClip> Load(const std::string& path);
  // A clip made from samples in memory (interleaved, `channels` per frame); generated sounds, tests.
  static std::shared_ptr<AudioClip> FromSamples(std::string name, int channels, int frequency,
                                                std::vector<float> samples);

  const std::string& Name() const { return name_; }
  const std::string& Path() const { return path_; }
  int Channels() const { return channels_; }
  int Frequency() const { return frequency_; }
  int64_t SampleCount() const { return frames_; }  // frames: samples per channel
  float Length() const { return frequency_ > 0 ? static_cast<float>(static_cast<double>(frames_) / frequency_) : 0.f; }

  // Decodes the samples; harmless when already loaded. False (with one error line) when the
  // file cannot be decoded after all; the clip then plays silence.
  bool LoadAudioData();
  // Starts decoding on a worker thread and returns at once, so a later LoadAudioData (a play) waits
  // only for what is left of it, if anything. Does nothing when loaded, failed, under way, made
  // from samples or streaming (its plays need no whole decode). Any error line is logged by that
  // LoadAudioData, on the engine's thread.
  void LoadAudioDataInBackground();
  bool IsLoadingInBackground() const { return pending_ != nullptr; }
  LoadState State() const { return state_; }
  bool IsLoaded() const { return state_ == LoadState::Loaded; }
  const float* Data() const { return samples_.data(); }  // Channels() × SampleCount() values when loaded
  // Whether plays stream the clip rather than decode it whole; a clip already loaded plays from its
  // samples either way. Only a clip opened from a file can stream.
  bool Streaming() const { return streaming_; }
  void SetStreaming(bool streaming);

  AudioClip(std::string name, std::string path, int channels, int frequency, int64_t frames);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

 private:
  struct Decoding;
  std::string name_;
  std::string path_;
  int channels_ = 0;
  int frequency_ = 0;
  int64_t frames_ = 0;
  LoadState state_ = LoadState::Unloaded;
  bool streaming_ = false;
  std::vector<float> samples_;
  std::unique_ptr<Decoding> pending_;  // the background decode not yet taken
};

// ---------------------------------------------------------------------------------------------
// Mixer

// One of the mixer's groups. Every group sums its sources and applies its gain before the master
// soft clip. A group handle keeps its mixer alive; an empty handle routes nowhere.
class AudioMixerGroup {
 public:
  AudioMixerGroup() = default;
  explicit operator bool() const { return core_ != nullptr; }
  bool operator==(const AudioMixerGroup& o) const { return core_ == o.core_ && index_ == o.index_; }
  int Index() const { return index_; }  // -1 when empty
  std::string_view Name() const;        // empty when empty

 private:
  friend class AudioMixer;
  friend class AudioSource;
  AudioMixerGroup(std::shared_ptr<detail::AudioCore> core, int index) : core_(std::move(core)), index_(index) {}
  std::shared_ptr<detail::AudioCore> core_;
  int index_ = -1;
};

// The game's mixer: five groups, each with an exposed parameter holding its gain in decibels.
//   group "Sound FX"       parameter "Sound FX Volume"
//   group "Music"          parameter "Music Volume"
//   group "UI"             parameter "UI Volume"
//   group "Env"            parameter "Env Volume"
//   group "Overlay Music"  parameter "Overlay Music Volume"
// Every parameter starts at 0 dB; -70 dB and below is silence. A handle keeps the mixer alive.
class AudioMixer {
 public:
  static constexpr int kGroupCount = 5;
  static constexpr float kSilenceDecibels = -70.f;

  AudioMixer() = default;
  explicit operator bool() const { return core_ != nullptr; }
  bool operator==(const AudioMixer& o) const { return core_ == o.core_; }

  AudioMixerGroup Group(int index) const;                  // empty for an index outside 0..4
  AudioMixerGroup FindGroup(std::string_view name) const;  // by group name; empty when unknown
  // Exposed parameters, in decibels. Unknown names (and empty handles) log an error and return false.
  bool SetFloat(std::string_view parameter, float decibels);
  bool GetFloat(std::string_view parameter, float& decibels) const;
  // The linear gain the group applies now: 10^(dB/20) up to the largest float, and 0 at or below
  // -70 dB.
  float GroupGain(int index) const;

  static std::string_view GroupName(int index);
  static std::string_view ParameterName(int index);
  static float DecibelsToGain(float decibels);

 private:
  friend class AudioSystem;
  explicit AudioMixer(std::shared_ptr<detail::AudioCore> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::AudioCore> core_;
};

// ---------------------------------------------------------------------------------------------
// Sources

// Plays one clip at a time on the audio system that was current when it first played. Volume is a
// linear factor in [0, 1]; pitch is the playback rate (negative plays backwards, 0 holds still).
// A 2-D game mixes every source flat: spatial blend is stored and handed on, nothing more.
// Disabling the component (or deactivating its object) stops the sound.
class AudioSource : public Component {
 public:
  AudioSource();
  AudioSource(const AudioSource& other);  // copies the settings, never the playback
  ~AudioSource() override;

  const std::shared_ptr<AudioClip>& Clip() const { return clip_; }
  void SetClip(std::shared_ptr<AudioClip> clip);  // stops the current sound

  float Volume() const { return volume_; }
  void SetVolume(float volume);  // clamped to [0, 1]
  float Pitch() const { return pitch_; }
  void SetPitch(float pitch);
  bool Loop() const { return loop_; }
  void SetLoop(bool loop);
  float SpatialBlend() const { return spatialBlend_; }
  void SetSpatialBlend(float blend) { spatialBlend_ = blend; }
  const AudioMixerGroup& OutputGroup() const { return group_; }
  void SetOutputGroup(AudioMixerGroup group);

  // Playback position in seconds and in frames of the clip. Written while stopped, it is where the
  // next Play starts; written while playing, playback jumps there.
  float Time() const;
  void SetTime(float seconds);
  int64_t TimeSamples() const;
  void SetTimeSamples(int64_t frame);

  // Where the playing clip stood at one moment of the mixer: `clipFrame` once the mixer had produced
  // `atFrame` frames (AudioSystem::FramesProduced's count), moving `clipFramesPerFrame` clip frames
  // a mixer frame, at `frequency` clip frames a second. False while stopped, before the voice has
  // taken the play, or once the clip has ended.
  struct PlaybackPoint {
    double clipFrame = 0;
    int64_t atFrame = 0;
    double clipFramesPerFrame = 1;
    int frequency = 0;
    // The clip frame at mixer frame `producedFrame`, the voice going on at its pace.
    double ClipFrameAt(double producedFrame) const {
      return clipFrame + (producedFrame - static_cast<double>(atFrame)) * clipFramesPerFrame;
    }
  };
  bool ReadPlaybackPoint(PlaybackPoint& point) const;

  // Starts (or restarts) the clip from the current position after `delaySeconds` of output time.
  // Does nothing, with a warning, when the component is not active and enabled or has no clip.
  void Play(float delaySeconds = 0);
  void Stop();  // a short ramp to silence avoids a click; the position returns to the start
  // True from Play (the delay included) until Stop, or until a non-looping clip has ended.
  bool IsPlaying() const;

  void OnDisable() override;

 private:
  void Bind();
  void PushParameters();
  void Refresh() const;

  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1.f;
  float pitch_ = 1.f;
  bool loop_ = false;
  float spatialBlend_ = 0.f;
  AudioMixerGroup group_;

  // Playback state, never copied.
  std::shared_ptr<detail::AudioCore> core_;
  int voice_ = -1;
  uint32_t generation_ = 0;  // of the last play or jump sent to the voice
  // Refreshed from the voice's reports: a clip that ended by itself leaves the source stopped.
  mutable bool playing_ = false;
  mutable int64_t startFrame_ = 0;  // stopped: where the next play starts; playing: where it was sent
};

// ---------------------------------------------------------------------------------------------
// The audio system

// Who decodes streaming clips ahead of the mix while a sound device plays: a worker thread of the
// audio system's, or only the platform's calls of AudioSystem::FillStreams between frames (a build
// without threads, PROCESSION_AUDIO_THREADS off, always works this way). On the null output the mix
// decodes what it needs itself, on the game thread, in both.
enum class AudioStreamFill { Worker, Manual };

struct AudioSettings {
  int sampleRate = 48000;
  int bufferFrames = 512;  // the output device's buffer; 256 works
  int voices = 256;        // sources that can be bound at once
  AudioStreamFill streamFill = AudioStreamFill::Worker;

  // The player's settings: the device buffer under "AudioBufferFrames", the rate under
  // "AudioSampleRate"; absent keys give the defaults above.
  static AudioSettings FromSettings();
};

enum class AudioOutputKind { None, Device, Null };

// A sound device the null output pretends to be, for tests of timing: it pulls buffers of
// `callbackFrames` on a clock `clockErrorPpm` parts per million fast (negative: slow) of the frame
// clock, keeping two buffers queued, reports `latencyFrames` of its own beyond them, and pulls
// nothing for `stallSeconds` from `stallAt` seconds of the frame clock (what it holds plays out,
// then the listener hears silence). `callbackFrames` 0 is no device: the null output mixes the
// frames each step covers, heard at once.
struct SimulatedAudioDevice {
  int callbackFrames = 0;
  double clockErrorPpm = 0;
  int latencyFrames = 0;
  double stallSeconds = 0;
  double stallAt = 0;
};

// The output's last report of its timing: at `at` seconds of the output's clock, `delayFrames` of
// the `produced` frames (FramesProduced's count) had not been heard yet.
struct AudioOutputReport {
  bool valid = false;
  int64_t produced = 0;
  int64_t delayFrames = 0;
  double at = 0;
  // Frames heard by `t` seconds of the output's clock, the output going on at `sampleRate` past the
  // report. Not bounded: beyond `produced` the listener hears silence.
  double HeardFramesAt(double t, int sampleRate) const {
    return static_cast<double>(produced - delayFrames) + (t - at) * sampleRate;
  }
};

// Owns the mixer core and the output. Creating one makes it current (the previous one comes back
// when it is destroyed); sources bind to the current system when they first play. An engine that a
// null output advances must outlive the system.
class AudioSystem {
 public:
  explicit AudioSystem(AudioSettings settings = {});
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // The current system; when none exists a silent one without output is made (sources then keep
  // their state but nothing advances).
  static AudioSystem& Current();
  static AudioSystem* CurrentOrNull();

  const AudioSettings& Settings() const { return settings_; }
  AudioMixer Mixer() const { return AudioMixer(core_); }

  // Opens the sound device of the installed backend (InstallSdlBackends on the desktop); when there
  // is none, or it makes no sound, falls back to the null output on `engine` and says so in the
  // log the first time this system falls back. Returns what was opened.
  AudioOutputKind OpenOutput(Engine& engine);
  // Opens the backend's device only; false (with a log line) when it cannot be opened.
  bool OpenDevice();
  // The null output: at the end of every step of `engine`, mixes the frames that the step's real
  // time covers. With `wavPath`, every mixed frame is also written to that WAV file (16-bit stereo
  // PCM), finished when the output closes. False (with a log line) when the file cannot be created.
  bool OpenNullOutput(Engine& engine, const std::string& wavPath = {});
  // The same, with the one line in `error` instead of the log.
  bool OpenNullOutput(Engine& engine, const std::string& wavPath, std::string& error);
  // The same, pretending to be `device` (see SimulatedAudioDevice).
  bool OpenNullOutput(Engine& engine, const std::string& wavPath, std::string& error,
                      const SimulatedAudioDevice& device);
  // Completes the null output's recording and puts the file in place; the output keeps mixing.
  // False, with one line in `error` giving the system's reason, when any write failed; no file is
  // then left behind.
  bool FinishRecording(std::string& error);
  // Drops the null output's recording; no file is left behind.
  void AbandonRecording();
  void CloseOutput();
  AudioOutputKind OutputKind() const { return outputKind_; }

  // The playback clock: frames the listener has heard so far, i.e. frames produced minus the frames
  // still buffered in the device. Never negative. On the null output, read during a step, it is
  // the time the step ends on.
  int64_t FramesProduced() const;
  int64_t PlaybackFrames() const;
  double PlaybackSeconds() const;
  int OutputLatencyFrames() const;  // the device's buffered frames; 0 on the null output
  // Whether what is heard follows a device's clock (a sound device, or the null output pretending
  // to be one) rather than the frame clock, on which the null output's frames are heard at once.
  bool HasDeviceClock() const;
  // The output's last timing report, and the output's clock now, on which the report's `at` is:
  // the engine's real clock for the null output, a steady clock of the system's for a device.
  AudioOutputReport LastOutputReport() const;
  double OutputClockNow() const;
  // When the listener hears mixed frame `producedFrame`, in seconds of the engine's real clock:
  // known on the null output (pretending or not) for frames it has mixed; false otherwise.
  bool HeardTimeOfFrame(int64_t producedFrame, double& seconds) const;
  int SampleRate() const;  // the rate actually opened

  // Decodes what the streaming clips' buffers have room for, a few milliseconds of work at most: what
  // a platform without threads (AudioStreamFill::Manual) calls once a frame. Harmless otherwise.
  void FillStreams();

  // Pausing silences the output and holds every voice where it is; resuming plays on from there.
  void SetPaused(bool paused);
  bool Paused() const;

  // Mixes `frames` stereo frames into `out` (interleaved, 2 × frames floats), as the output does.
  // For tests and benchmarks when no output is open; must not be called while one is.
  void MixForTest(float* out, int frames);

 private:
  friend class AudioSource;
  // Logs the device opened, makes it the output and starts it pulling.
  void StartDevice(detail::OpenedAudioDevice& device);

  AudioSettings settings_;
  std::shared_ptr<detail::AudioCore> core_;
  std::unique_ptr<detail::AudioOutput> output_;
  AudioOutputKind outputKind_ = AudioOutputKind::None;
  AudioSystem* previous_ = nullptr;
  bool saidNull_ = false;  // the fall-back to the null output was logged
};

}  // namespace procession
