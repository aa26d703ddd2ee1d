#pragma once
// The player's own choices kept in the settings store: the music, effects and hit-sound volumes and
// whether the game window is fullscreen. Absent keys give the defaults; a value out of range gives its
// default with one log line.
#include "platform/audio/audio.h"

namespace procession {

struct PlayerSettings {
  static constexpr const char* kMusicVolumeKey = "MusicVolume";
  static constexpr const char* kEffectsVolumeKey = "EffectsVolume";
  static constexpr const char* kFullscreenKey = "Fullscreen";
  static constexpr const char* kHitSoundVolumeKey = "HitSoundVolume";
  static constexpr int kDefaultHitSoundVolume = 60;

  int musicVolume = 80;     // percent, 0 to 100
  int effectsVolume = 100;  // percent, 0 to 100
  bool fullscreen = false;
  int hitSoundVolume = kDefaultHitSoundVolume;  // percent, 0 to 100, of the hit and miss sounds' own loudness

  static PlayerSettings Load();
  // The music volume sets the music groups ("Music", "Overlay Music"), the effects volume the
  // "Sound FX" and "UI" groups, as gains in decibels: 20 log10 of the fraction, silence at 0.
  void ApplyVolumes(AudioMixer mixer) const;
  static bool StoreFullscreen(bool fullscreen);
  // The stored hit-sound volume alone, for the scenes that answer presses with a sound.
  static int HitSoundVolume();
  static float PercentToDecibels(int percent);
};

}  // namespace procession
