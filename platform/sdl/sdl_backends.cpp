/*
 * Plugs SDL sound and controller rumble into the engine's audio and haptics hooks by handing over
 * two function pointers. The audio one opens a device, describes it and wraps it in an adapter
 * that forwards each call.
 */
#include "platform/sdl/sdl_backends.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/audio/internal/audio_output.h"
#include "platform/sdl/controller_rumble_haptics.h"
#include "platform/sdl/internal/sdl_audio_device.h"
#include "platform/services/haptics.h"

namespace procession {

namespace {

class SdlDeviceOutput final : public detail::AudioOutput {
 public:
  explicit SdlDeviceOutput(std::unique_ptr<detail::SdlAudioDevice> device) : device_(std::move(device)) {}
  int LatencyFrames() const override { return device_->LatencyFrames(); }
  int64_t PlaybackFrames() const override { return device_->PlaybackFrames(); }
  void Start() override { device_->Start(); }
  AudioOutputReport LastReport() const override { return device_->LastReport(); }
  double ClockNow() const override { return device_->ClockNow(); }

 private:
  // Sole owner: destroying the adapter closes the SDL device, which waits for a running callback
  // before detaching from the core.
  std::unique_ptr<detail::SdlAudioDevice> device_;
};

detail::OpenedAudioDevice OpenSdlDevice(std::shared_ptr<detail::AudioCore> core, int sampleRate, int bufferFrames,
                                        std::string& error) {
  auto device = detail::SdlAudioDevice::Open(std::move(core), sampleRate, bufferFrames, error);
  // Open has already written SDL's reason into error.
  if (!device) return {};
  detail::OpenedAudioDevice opened;
  opened.description = "SDL driver \"" + device->DriverName() + "\"";
  opened.bufferFrames = device->BufferFrames();
  opened.silent = device->IsSilentDriver();
  // Must come last: the move leaves device null, and the lines above still read from it.
  opened.output = std::make_unique<SdlDeviceOutput>(std::move(device));
  return opened;
}

}  // namespace

void InstallSdlBackends() {
  detail::InstallAudioDeviceOpener(&OpenSdlDevice);
  SetDefaultHapticsPlugin(&MakeControllerRumbleHaptics);
}

}  // namespace procession
