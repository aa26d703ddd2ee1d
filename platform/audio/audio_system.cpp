#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/internal/audio_core.h"
#include "platform/audio/internal/audio_output.h"
#include "platform/io/settings.h"
#include "platform/io/wav_writer.h"

namespace procession {

namespace {
AudioSystem* currentSystem = nullptr;

AudioSettings Checked(AudioSettings s) {
  const AudioSettings defaults;
  if (s.sampleRate < 8000 || s.sampleRate > 192000) {
    Log::Error("Audio: sample rate " + std::to_string(s.sampleRate) + " is outside 8000..192000; using " +
               std::to_string(defaults.sampleRate));
    s.sampleRate = defaults.sampleRate;
  }
  if (s.bufferFrames < 16 || s.bufferFrames > 8192) {
    Log::Error("Audio: buffer of " + std::to_string(s.bufferFrames) + (s.bufferFrames == 1 ? " frame" : " frames") +
               " is outside 16..8192; using " + std::to_string(defaults.bufferFrames));
    s.bufferFrames = defaults.bufferFrames;
  }
  if (s.voices < 1 || s.voices > 4096) {
    Log::Error("Audio: " + std::to_string(s.voices) + " voices is outside 1..4096; using " +
               std::to_string(defaults.voices));
    s.voices = defaults.voices;
  }
  return s;
}
}  // namespace

AudioSettings AudioSettings::FromSettings() {
  AudioSettings s;
  s.bufferFrames = Settings::GetInt("AudioBufferFrames", s.bufferFrames);
  s.sampleRate = Settings::GetInt("AudioSampleRate", s.sampleRate);
  return s;
}

namespace {

detail::AudioDeviceOpener& InstalledOpener() {
  static detail::AudioDeviceOpener opener = nullptr;
  return opener;
}

detail::OpenedAudioDevice OpenDeviceThroughBackend(std::shared_ptr<detail::AudioCore> core, const AudioSettings& s,
                                                   std::string& error) {
  if (!InstalledOpener()) {
    error = "no audio device backend is installed";
    return {};
  }
  return InstalledOpener()(std::move(core), s.sampleRate, s.bufferFrames, error);
}

// Mixes on the game thread, exactly the frames the real clock has covered: at the end of every
// step, and before every sound command, parameter change or read of the playback clock, so a
// sound the game starts during a step begins at the time that step ends on, as the game logic saw
// it, whatever the step length, and the clock read during the step says that time.
//
// Pretending to be a device (SimulatedAudioDevice), it instead plays the frames it pulls on the
// device's own clock: at each of the frame clock's moments it catches up with every pull the device
// would have made by then, and keeps, for every pull, when the listener hears its first frame.
class NullOutput final : public detail::AudioOutput {
 public:
  NullOutput(Engine& engine, std::shared_ptr<detail::AudioCore> core, int bufferFrames,
             const SimulatedAudioDevice& device)
      : engine_(engine),
        core_(std::move(core)),
        bufferFrames_(device.callbackFrames > 0 ? device.callbackFrames : bufferFrames),
        device_(device),
        start_(engine.RealNow()),
        deviceRate_(core_->SampleRate() * (1 + device.clockErrorPpm * 1e-6)) {
    buffer_.resize(static_cast<size_t>(bufferFrames_) * 2);
    core_->SetConsumerAttached(true);
    core_->SetBeforeChange([this] { Advance(); });
    hook_ = engine_.AddEndOfStepHook([this] { Advance(); });
  }
  ~NullOutput() override {
    engine_.RemoveEndOfStepHook(hook_);
    core_->SetBeforeChange(nullptr);
    core_->SetConsumerAttached(false);
  }
  bool Record(const std::string& path, std::string& error) { return wav_.Open(path, 2, core_->SampleRate(), error); }
  bool Recording() const { return wav_.IsOpen(); }
  bool FinishRecording(std::string& error) { return wav_.Close(error); }
  void AbandonRecording() { wav_.Abandon(); }
  int LatencyFrames() const override { return Simulated() ? 2 * bufferFrames_ + device_.latencyFrames : 0; }
  int64_t PlaybackFrames() const override {
    if (!Simulated()) return core_->FramesProduced();
    const AudioOutputReport r = LastReport();
    if (!r.valid) return 0;
    const double heard = r.HeardFramesAt(engine_.RealNow(), core_->SampleRate());
    return std::clamp<int64_t>(static_cast<int64_t>(std::floor(heard)), 0, r.produced);
  }
  void CatchUp() override { Advance(); }
  bool HasDeviceClock() const override { return Simulated(); }
  AudioOutputReport LastReport() const override {
    if (!Simulated()) return {true, core_->FramesProduced(), 0, engine_.RealNow()};
    return report_;
  }
  double ClockNow() const override { return engine_.RealNow(); }
  bool HeardTimeOfFrame(int64_t frame, double& seconds) const override {
    if (frame < 0 || frame >= core_->FramesProduced()) return false;
    if (!Simulated()) {
      seconds = start_ + static_cast<double>(frame) / core_->SampleRate();
      return true;
    }
    // The last pull that began at or before the frame holds it.
    auto it = std::upper_bound(pulls_.begin(), pulls_.end(), frame,
                               [](int64_t f, const Pull& p) { return f < p.producedStart; });
    if (it == pulls_.begin()) return false;
    --it;
    if (frame >= it->producedStart + it->producedFrames) return false;
    seconds = it->heardAt + static_cast<double>(frame - it->producedStart) / deviceRate_;
    return true;
  }

 private:
  struct Pull {
    int64_t producedStart;
    int64_t producedFrames;  // fewer than pulled while paused: a paused mix produces nothing
    double heardAt;          // when the listener hears its first frame, on the engine's real clock
  };

  bool Simulated() const { return device_.callbackFrames > 0; }

  void Advance() {
    if (Simulated()) {
      Simulate(engine_.RealNow() - start_);
      return;
    }
    const auto due = static_cast<int64_t>(std::llround((engine_.RealNow() - start_) * core_->SampleRate()));
    int64_t remaining = due - mixed_;
    while (remaining > 0) {
      const int n = static_cast<int>(std::min<int64_t>(remaining, bufferFrames_));
      MixInto(n);
      mixed_ += n;
      remaining -= n;
    }
  }

  void MixInto(int n) {
    core_->Mix(buffer_.data(), n);
    if (wav_.IsOpen()) wav_.Write(buffer_.data(), n);
  }

  bool Stalled(double t) const {
    return device_.stallSeconds > 0 && t >= device_.stallAt && t < device_.stallAt + device_.stallSeconds;
  }

  // Moves the device on to `until` seconds since the output opened. The speaker plays the queue at
  // the device's rate and waits, silent, when it runs dry; a pull is made the moment no more than
  // one buffer is left queued, except while stalled, when the first pull waits for the stall's end.
  void Simulate(double until) {
    const double b = bufferFrames_;
    const double stallEnd = device_.stallAt + device_.stallSeconds;
    for (;;) {
      const double queue = static_cast<double>(pulled_) - played_;
      if (queue <= b + 1e-6 && !Stalled(simulated_)) {
        PullOne();
        continue;
      }
      if (simulated_ >= until) return;
      // The next pull: when the queue is down to one buffer, or the stall's end if that is stalled.
      double next = simulated_ + std::max(0.0, queue - b) / deviceRate_;
      if (Stalled(next)) next = stallEnd;
      next = std::min(next, until);
      played_ = std::min(static_cast<double>(pulled_), played_ + (next - simulated_) * deviceRate_);
      simulated_ = next;
    }
  }

  void PullOne() {
    const int64_t before = core_->FramesProduced();
    MixInto(bufferFrames_);
    const int64_t produced = core_->FramesProduced();
    // The speaker reaches the pull's first frame once the frames queued before it have played.
    const double reach = simulated_ + (static_cast<double>(pulled_) - played_) / deviceRate_;
    const double heardAt = start_ + reach + device_.latencyFrames / deviceRate_;
    if (produced > before) pulls_.push_back({before, produced - before, heardAt});
    pulled_ += bufferFrames_;
    report_ = {true, produced,
               static_cast<int64_t>(std::llround(static_cast<double>(pulled_) - played_)) + device_.latencyFrames,
               start_ + simulated_};
  }

  Engine& engine_;
  std::shared_ptr<detail::AudioCore> core_;
  int bufferFrames_;
  SimulatedAudioDevice device_;
  double start_;
  double deviceRate_;  // frames the simulated device plays in a second of the frame clock
  int64_t mixed_ = 0;
  int hook_ = 0;
  std::vector<float> buffer_;
  WavWriter wav_;  // completes itself on destruction, logging a failure
  // The simulated device.
  double simulated_ = 0;  // seconds since the output opened that the device has reached
  int64_t pulled_ = 0;    // frames pulled from the mixer
  double played_ = 0;     // frames the speaker has played
  std::vector<Pull> pulls_;
  AudioOutputReport report_;
};

}  // namespace

detail::AudioDeviceOpener detail::InstallAudioDeviceOpener(AudioDeviceOpener opener) {
  return std::exchange(InstalledOpener(), opener);
}

AudioSystem::AudioSystem(AudioSettings settings)
    : settings_(Checked(settings)),
      core_(std::make_shared<detail::AudioCore>(settings_.sampleRate, settings_.voices, settings_.streamFill)),
      previous_(currentSystem) {
  // Until a device mixes on its own thread, whatever mixes runs on the game thread.
  core_->SetMixMayDecode(true);
  currentSystem = this;
}

AudioSystem::~AudioSystem() {
  CloseOutput();
  if (currentSystem == this) {
    currentSystem = previous_;
  } else {
    for (AudioSystem* s = currentSystem; s; s = s->previous_)
      if (s->previous_ == this) s->previous_ = previous_;
  }
}

AudioSystem& AudioSystem::Current() {
  if (!currentSystem) {
    // Lives for the rest of the process: sources made before any system still have one to bind.
    static AudioSystem* silent = new AudioSystem();
    if (!currentSystem) currentSystem = silent;
  }
  return *currentSystem;
}

AudioSystem* AudioSystem::CurrentOrNull() { return currentSystem; }

void AudioSystem::StartDevice(detail::OpenedAudioDevice& device) {
  Log::Info("Audio: output through " + device.description + ", " + std::to_string(device.bufferFrames) + " frames at " +
            std::to_string(settings_.sampleRate) + " Hz");
  output_ = std::move(device.output);
  outputKind_ = AudioOutputKind::Device;
  core_->SetMixMayDecode(false);
  output_->Start();
}

bool AudioSystem::OpenDevice() {
  CloseOutput();
  std::string error;
  auto device = OpenDeviceThroughBackend(core_, settings_, error);
  if (!device.output) {
    Log::Warning("Audio: cannot open an output device: " + error);
    return false;
  }
  StartDevice(device);
  return true;
}

AudioOutputKind AudioSystem::OpenOutput(Engine& engine) {
  CloseOutput();
  std::string error;
  auto device = OpenDeviceThroughBackend(core_, settings_, error);
  if (device.output && device.silent) {
    error = device.description + " makes no sound";
    device.output.reset();
  }
  if (device.output) {
    StartDevice(device);
    return outputKind_;
  }
  if (!saidNull_) {
    Log::Info("Audio: no audio device (" + error + "); running on the null device");
    saidNull_ = true;
  }
  OpenNullOutput(engine);
  return outputKind_;
}

bool AudioSystem::OpenNullOutput(Engine& engine, const std::string& wavPath) {
  std::string error;
  if (OpenNullOutput(engine, wavPath, error)) return true;
  Log::Error("Audio: " + error);
  return false;
}

bool AudioSystem::OpenNullOutput(Engine& engine, const std::string& wavPath, std::string& error) {
  return OpenNullOutput(engine, wavPath, error, SimulatedAudioDevice{});
}

bool AudioSystem::OpenNullOutput(Engine& engine, const std::string& wavPath, std::string& error,
                                 const SimulatedAudioDevice& device) {
  CloseOutput();
  auto null = std::make_unique<NullOutput>(engine, core_, settings_.bufferFrames, device);
  bool ok = true;
  if (!wavPath.empty()) ok = null->Record(wavPath, error);
  output_ = std::move(null);
  outputKind_ = AudioOutputKind::Null;
  return ok;
}

bool AudioSystem::FinishRecording(std::string& error) {
  auto* null = outputKind_ == AudioOutputKind::Null ? static_cast<NullOutput*>(output_.get()) : nullptr;
  if (!null || !null->Recording()) {
    error = "no recording is running";
    return false;
  }
  return null->FinishRecording(error);
}

void AudioSystem::AbandonRecording() {
  if (outputKind_ == AudioOutputKind::Null) static_cast<NullOutput*>(output_.get())->AbandonRecording();
}

void AudioSystem::CloseOutput() {
  output_.reset();
  outputKind_ = AudioOutputKind::None;
  core_->SetMixMayDecode(true);
}

void AudioSystem::FillStreams() { core_->Streamer().FillDue(); }

int64_t AudioSystem::FramesProduced() const {
  if (output_) output_->CatchUp();
  return core_->FramesProduced();
}

int64_t AudioSystem::PlaybackFrames() const {
  if (!output_) return core_->FramesProduced();
  output_->CatchUp();
  return output_->PlaybackFrames();
}

double AudioSystem::PlaybackSeconds() const {
  return static_cast<double>(PlaybackFrames()) / static_cast<double>(core_->SampleRate());
}

int AudioSystem::OutputLatencyFrames() const { return output_ ? output_->LatencyFrames() : 0; }

bool AudioSystem::HasDeviceClock() const { return output_ && output_->HasDeviceClock(); }

AudioOutputReport AudioSystem::LastOutputReport() const {
  if (!output_) return {};
  output_->CatchUp();
  return output_->LastReport();
}

double AudioSystem::OutputClockNow() const { return output_ ? output_->ClockNow() : 0; }

bool AudioSystem::HeardTimeOfFrame(int64_t producedFrame, double& seconds) const {
  return output_ && output_->HeardTimeOfFrame(producedFrame, seconds);
}

int AudioSystem::SampleRate() const { return core_->SampleRate(); }

void AudioSystem::SetPaused(bool paused) { core_->SetPaused(paused); }
bool AudioSystem::Paused() const { return core_->Paused(); }

void AudioSystem::MixForTest(float* out, int frames) {
  if (output_) {
    Log::Error("Audio: MixForTest while an output is open");
    std::fill(out, out + 2 * static_cast<size_t>(std::max(frames, 0)), 0.f);
    return;
  }
  core_->Mix(out, frames);
}

}  // namespace procession
