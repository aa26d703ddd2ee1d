#pragma once
// The desktop backends: installs SDL's sound device as the audio system's device and controller
// rumble as the default haptics plugin. The game's start-up calls this once before opening
// anything; headless programs and tests that do not call it run on the null implementations.
namespace procession {

void InstallSdlBackends();

}  // namespace procession
