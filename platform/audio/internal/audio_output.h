#pragma once
// Where the audio system's mix goes, and how a backend offers a sound device. Internal to the
// platform layer: the core holds the interface and the null output; a backend (platform/sdl/)
// installs a device opener once at start-up.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio.h"

namespace procession::detail {

class AudioCore;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual int LatencyFrames() const = 0;
  virtual int64_t PlaybackFrames() const = 0;
  virtual bool HasDeviceClock() const { return true; }
  // The last callback's report and the clock it is on (see AudioSystem::LastOutputReport).
  virtual AudioOutputReport LastReport() const { return {}; }
  virtual double ClockNow() const { return 0; }
  virtual bool HeardTimeOfFrame(int64_t, double&) const { return false; }
  // Brings an output that mixes on the game thread up to the game's clock.
  virtual void CatchUp() {}
  // Begins pulling from the core. A device is opened paused, so that one the audio system turns
  // down (a driver that makes no sound) never mixes a buffer or moves the playback clock.
  virtual void Start() {}
};

// A device that pulls from the core on its own thread. `silent` says the driver makes no sound
// (the game then treats it as no device); `description` names the driver for the log.
struct OpenedAudioDevice {
  std::unique_ptr<AudioOutput> output;
  std::string description;
  int bufferFrames = 0;
  bool silent = false;
};

// Opens the default output at `sampleRate` with a buffer of `bufferFrames`, paused until its Start;
// an empty output with `error` set when there is none.
using AudioDeviceOpener = OpenedAudioDevice (*)(std::shared_ptr<AudioCore> core, int sampleRate, int bufferFrames,
                                                std::string& error);

// Installs the opener AudioSystem uses (nullptr: none, so every device open fails); returns the
// previous one.
AudioDeviceOpener InstallAudioDeviceOpener(AudioDeviceOpener opener);

}  // namespace procession::detail
