#include "platform/web/web_backends.h"

#include <emscripten.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/internal/audio_core.h"
#include "platform/audio/internal/audio_output.h"

#ifdef __EMSCRIPTEN_PTHREADS__
#include <chrono>
#include <thread>
#endif

namespace procession {

namespace {

#ifdef __EMSCRIPTEN_PTHREADS__
// Frames the browser renders at a time (a Web Audio render quantum).
constexpr int kQuantum = 128;
#endif

// clang-format off
// The Web Audio clock (the context's currentTime), moving smoothly between the quanta the browser
// renders: the page's clock advances it from the last change, by at most a few quanta.
EM_JS(double, AudioClockNow, (), { return Module.page.audioClockNow(); });
// The context's latency past a quantum's render time, in seconds: the browser's own output buffer
// (baseLatency) and the device's (outputLatency, where the browser reports it).
EM_JS(double, AudioLatencySeconds, (), { return Module.page.audioLatency(); });
EM_JS(void, AudioStartWorklet, (int sampleRate, void* shared, float* ring, int capacity), {
  Module.page.startAudioWorklet(sampleRate, shared, ring, capacity);
});
EM_JS(void, AudioStartScriptProcessor, (int sampleRate, int bufferFrames), {
  Module.page.startAudioScriptProcessor(sampleRate, bufferFrames);
});
// clang-format on

#ifdef __EMSCRIPTEN_PTHREADS__
// The state the worklet (web/audio_worklet.js) and the mixer thread share, laid out as that script
// reads it: the counts of frames written and read, then the last quantum's report under a
// sequence count (odd while it is written).
struct alignas(8) SharedRing {
  std::atomic<int64_t> written{0};  // frames the mixer thread has put in the ring
  std::atomic<int64_t> read{0};     // frames the worklet has taken out
  std::atomic<int32_t> sequence{0};
  int32_t unused = 0;
  double reportTime = 0;   // the context's currentTime at the last quantum
  int64_t reportRead = 0;  // `read` after that quantum
};
static_assert(sizeof(SharedRing) == 40, "web/audio_worklet.js reads this layout");

// A mixer thread keeps a ring of stereo frames filled `target` frames ahead of the worklet, which
// copies a quantum at a time onto the browser's output. The frames' count is the core's own, so
// the worklet's reports are on the same count as the voices' playback points.
class WorkletOutput final : public detail::AudioOutput {
 public:
  WorkletOutput(std::shared_ptr<detail::AudioCore> core, int bufferFrames)
      : core_(std::move(core)),
        target_(std::max(bufferFrames, 2 * kQuantum)),
        capacity_(2 * target_ + kQuantum),
        ring_(static_cast<size_t>(capacity_) * 2, 0.f) {}
  ~WorkletOutput() override {
    stop_.store(true, std::memory_order_relaxed);
    if (mixer_.joinable()) mixer_.join();
    if (started_) core_->SetConsumerAttached(false);
  }

  int LatencyFrames() const override { return target_ + kQuantum + LatencyOfBrowser(); }
  int64_t PlaybackFrames() const override {
    const AudioOutputReport r = LastReport();
    if (!r.valid) return 0;
    return std::clamp<int64_t>(static_cast<int64_t>(r.HeardFramesAt(ClockNow(), core_->SampleRate())), 0, r.produced);
  }
  AudioOutputReport LastReport() const override {
    double at = 0;
    int64_t read = 0;
    for (;;) {
      const int32_t s1 = shared_.sequence.load(std::memory_order_acquire);
      if (s1 & 1) continue;
      at = shared_.reportTime;
      read = shared_.reportRead;
      std::atomic_thread_fence(std::memory_order_acquire);
      if (shared_.sequence.load(std::memory_order_relaxed) == s1) break;
    }
    if (read == 0) return {};
    // The quantum just taken plays from `at` on, after the browser's own latency.
    return {true, read, kQuantum + LatencyOfBrowser(), at};
  }
  double ClockNow() const override { return AudioClockNow(); }
  void Start() override {
    core_->SetConsumerAttached(true);
    started_ = true;
    mixer_ = std::thread([this] { MixAhead(); });
    AudioStartWorklet(core_->SampleRate(), &shared_, ring_.data(), capacity_);
  }

 private:
  int LatencyOfBrowser() const {
    return static_cast<int>(AudioLatencySeconds() * static_cast<double>(core_->SampleRate()) + 0.5);
  }
  void MixAhead() {
    std::vector<float> chunk(2 * kQuantum);
    while (!stop_.load(std::memory_order_relaxed)) {
      const int64_t written = shared_.written.load(std::memory_order_relaxed);
      const int64_t read = shared_.read.load(std::memory_order_acquire);
      if (written - read >= target_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      core_->Mix(chunk.data(), kQuantum);
      for (int i = 0; i < kQuantum; ++i) {
        const size_t at = static_cast<size_t>((written + i) % capacity_) * 2;
        ring_[at] = chunk[2 * i];
        ring_[at + 1] = chunk[2 * i + 1];
      }
      shared_.written.store(written + kQuantum, std::memory_order_release);
    }
  }

  std::shared_ptr<detail::AudioCore> core_;
  const int target_;
  const int capacity_;
  std::vector<float> ring_;
  SharedRing shared_;
  std::atomic<bool> stop_{false};
  bool started_ = false;
  std::thread mixer_;
};
#endif

// Without threads: the page's ScriptProcessor asks for each buffer on the page's thread, which is
// the game's, and the mix is made then.
class ScriptProcessorOutput final : public detail::AudioOutput {
 public:
  ScriptProcessorOutput(std::shared_ptr<detail::AudioCore> core, int bufferFrames)
      : core_(std::move(core)), bufferFrames_(bufferFrames), buffer_(static_cast<size_t>(bufferFrames) * 2) {}
  ~ScriptProcessorOutput() override {
    if (current == this) current = nullptr;
    if (started_) core_->SetConsumerAttached(false);
  }
  int LatencyFrames() const override { return bufferFrames_ + LatencyOfBrowser(); }
  int64_t PlaybackFrames() const override {
    const AudioOutputReport r = LastReport();
    if (!r.valid) return 0;
    return std::clamp<int64_t>(static_cast<int64_t>(r.HeardFramesAt(ClockNow(), core_->SampleRate())), 0, r.produced);
  }
  AudioOutputReport LastReport() const override { return report_; }
  double ClockNow() const override { return AudioClockNow(); }
  void Start() override {
    core_->SetConsumerAttached(true);
    started_ = true;
    current = this;
    AudioStartScriptProcessor(core_->SampleRate(), bufferFrames_);
  }
  // One buffer for the page, mixed now; it plays `ahead` seconds after `now` on the context's clock.
  float* Fill(int frames, double now, double ahead) {
    frames = std::clamp(frames, 0, bufferFrames_);
    core_->Mix(buffer_.data(), frames);
    const int64_t aheadFrames = static_cast<int64_t>(std::max(0.0, ahead) * core_->SampleRate() + 0.5);
    report_ = {true, core_->FramesProduced(), frames + aheadFrames + LatencyOfBrowser(), now};
    return buffer_.data();
  }
  static ScriptProcessorOutput* current;

 private:
  int LatencyOfBrowser() const {
    return static_cast<int>(AudioLatencySeconds() * static_cast<double>(core_->SampleRate()) + 0.5);
  }
  std::shared_ptr<detail::AudioCore> core_;
  int bufferFrames_;
  std::vector<float> buffer_;
  AudioOutputReport report_;
  bool started_ = false;
};
ScriptProcessorOutput* ScriptProcessorOutput::current = nullptr;

// A ScriptProcessor buffer is a power of two from 256 to 16384 frames.
[[maybe_unused]] int ScriptProcessorFrames(int bufferFrames) {
  int frames = 256;
  while (frames < bufferFrames && frames < 16384) frames *= 2;
  return frames;
}

// clang-format off
EM_JS(int, PageHasAudio, (), {
  return Module.page && (typeof AudioContext !== 'undefined' || typeof webkitAudioContext !== 'undefined') ? 1 : 0;
});
// clang-format on

detail::OpenedAudioDevice OpenWebAudio(std::shared_ptr<detail::AudioCore> core, int sampleRate, int bufferFrames,
                                       std::string& error) {
  (void)sampleRate;  // the core's own; the page asks the context for it
  if (!PageHasAudio()) {
    error = "this browser has no Web Audio";
    return {};
  }
  detail::OpenedAudioDevice opened;
#ifdef __EMSCRIPTEN_PTHREADS__
  opened.description = "Web Audio (AudioWorklet, mixed ahead on a thread)";
  opened.bufferFrames = std::max(bufferFrames, 2 * kQuantum);
  opened.output = std::make_unique<WorkletOutput>(std::move(core), bufferFrames);
#else
  const int frames = ScriptProcessorFrames(bufferFrames);
  opened.description = "Web Audio (ScriptProcessor)";
  opened.bufferFrames = frames;
  opened.output = std::make_unique<ScriptProcessorOutput>(std::move(core), frames);
#endif
  return opened;
}

// clang-format off
EM_JS(void, PageSyncStorage, (), { Module.page.syncStorage(); });
// clang-format on

}  // namespace

void InstallWebBackends() { detail::InstallAudioDeviceOpener(&OpenWebAudio); }

void SyncWebStorage() { PageSyncStorage(); }

}  // namespace procession

// The ScriptProcessor's buffer (web/procession.js): `frames` stereo frames, interleaved, mixed now.
extern "C" EMSCRIPTEN_KEEPALIVE float* procession_web_audio_fill(int frames, double now, double ahead) {
  auto* output = procession::ScriptProcessorOutput::current;
  return output ? output->Fill(frames, now, ahead) : nullptr;
}
