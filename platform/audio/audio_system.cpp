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
class NullOutput final : public detail::AudioOutput {
 public:
  NullOutput(Engine& engine, std::shared_ptr<detail::AudioCore> core, int bufferFrames)
      : engine_(engine), core_(std::move(core)), bufferFrames_(bufferFrames), start_(engine.RealNow()) {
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
  int LatencyFrames() const override { return 0; }
  int64_t PlaybackFrames() const override { return core_->FramesProduced(); }
  void CatchUp() override { Advance(); }

 private:
  void Advance() {
    const auto due = static_cast<int64_t>(std::llround((engine_.RealNow() - start_) * core_->SampleRate()));
    int64_t remaining = due - mixed_;
    while (remaining > 0) {
      const int n = static_cast<int>(std::min<int64_t>(remaining, bufferFrames_));
      core_->Mix(buffer_.data(), n);
      if (wav_.IsOpen()) wav_.Write(buffer_.data(), n);
      mixed_ += n;
      remaining -= n;
    }
  }

  Engine& engine_;
  std::shared_ptr<detail::AudioCore> core_;
  int bufferFrames_;
  double start_;
  int64_t mixed_ = 0;
  int hook_ = 0;
  std::vector<float> buffer_;
  WavWriter wav_;  // completes itself on destruction, logging a failure
};

}  // namespace

detail::AudioDeviceOpener detail::InstallAudioDeviceOpener(AudioDeviceOpener opener) {
  return std::exchange(InstalledOpener(), opener);
}

AudioSystem::AudioSystem(AudioSettings settings)
    : settings_(Checked(settings)),
      core_(std::make_shared<detail::AudioCore>(settings_.sampleRate, settings_.voices)),
      previous_(currentSystem) {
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
  CloseOutput();
  auto null = std::make_unique<NullOutput>(engine, core_, settings_.bufferFrames);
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
}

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
