#pragma once
// The player's own choices kept in the settings store: the music and effects volumes and whether
// the game window is fullscreen. Absent keys give the defaults; a value out of range gives its
// default with one log line.
#include "platform/audio/audio.h"

namespace procession {

struct PlayerSettings {
  static constexpr const char* kMusicVolumeKey = "MusicVolume";
  static constexpr const char* kEffectsVolumeKey = "EffectsVolume";
  static constexpr const char* kFullscreenKey = "Fullscreen";

  int musicVolume = 80;     // percent, 0 to 100
  int effectsVolume = 100;  // percent, 0 to 100
  bool fullscreen = false;

  static PlayerSettings Load();
  // The music volume sets the music groups ("Music", "Overlay Music"), the effects volume the
  // "Sound FX" and "UI" groups, as gains in decibels: 20 log10 of the fraction, silence at 0.
  void ApplyVolumes(AudioMixer mixer) const;
  static bool StoreFullscreen(bool fullscreen);
  static float PercentToDecibels(int percent);
};

}  // namespace procession
