#include "platform/sdl/internal/sdl_audio_device.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/audio/internal/audio_core.h"

namespace procession::detail {

namespace {
// The ALSA library prints its own complaints on standard error (eight lines when there is no sound
// card) before SDL hands its one reason back to us. SDL loads the library itself; loading it first
// and giving it a handler that says nothing keeps the output to our one line.
void QuietAlsaHandler(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  static const bool done = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return true;  // no ALSA here: nothing to silence; the handle stays open otherwise
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&QuietAlsaHandler);
    return true;
  }();
  (void)done;
}

int64_t NowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(std::shared_ptr<AudioCore> core, int sampleRate, int bufferFrames,
                                                     std::string& error) {
  SilenceAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlAudioDevice> d(new SdlAudioDevice());
  d->core_ = std::move(core);
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(bufferFrames);
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = d.get();
  SDL_AudioSpec have{};
  // No format changes allowed: SDL converts to the hardware, so the mixer's rate and buffer hold.
  d->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (d->device_ == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  d->driver_ = driver ? driver : "";
  d->sampleRate_ = have.freq;
  d->bufferFrames_ = have.samples;
  return d;
}

void SdlAudioDevice::Start() {
  core_->SetConsumerAttached(true);
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudioDevice::~SdlAudioDevice() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // waits for a running callback to return
    core_->SetConsumerAttached(false);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudioDevice::Callback(void* self, unsigned char* stream, int bytes) {
  auto* d = static_cast<SdlAudioDevice*>(self);
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  d->core_->Mix(reinterpret_cast<float*>(stream), frames);
  // Release stores: a reader that sees either value also sees the odd count before it.
  d->sequence_.fetch_add(1, std::memory_order_relaxed);
  d->produced_.store(d->core_->FramesProduced(), std::memory_order_release);
  d->stampNanos_.store(NowNanos(), std::memory_order_release);
  d->sequence_.fetch_add(1, std::memory_order_release);
}

void SdlAudioDevice::ReadLastCallback(int64_t& produced, int64_t& stamp) const {
  for (;;) {
    const uint64_t s1 = sequence_.load(std::memory_order_acquire);
    if (s1 & 1u) continue;
    produced = produced_.load(std::memory_order_acquire);
    stamp = stampNanos_.load(std::memory_order_acquire);
    if (sequence_.load(std::memory_order_relaxed) == s1) return;
  }
}

AudioOutputReport SdlAudioDevice::LastReport() const {
  int64_t produced = 0, stamp = 0;
  ReadLastCallback(produced, stamp);
  if (produced == 0) return {};
  return {true, produced, bufferFrames_ + LatencyFrames(), static_cast<double>(stamp) * 1e-9};
}

double SdlAudioDevice::ClockNow() const { return static_cast<double>(NowNanos()) * 1e-9; }

int64_t SdlAudioDevice::PlaybackFrames() const {
  const AudioOutputReport r = LastReport();
  if (!r.valid) return 0;
  const double heard = r.HeardFramesAt(ClockNow(), sampleRate_);
  return std::clamp<int64_t>(static_cast<int64_t>(std::floor(heard)), 0, r.produced);
}

}  // namespace procession::detail
