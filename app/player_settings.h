#pragma once
// The player's own choices kept in the settings store: the music and effects volumes, whether the
// game window is fullscreen, and the two timing offsets. Absent keys give the defaults; a value out of range gives its
// default with one log line.
#include "platform/audio/audio.h"

namespace procession {

struct PlayerSettings {
  static constexpr const char* kMusicVolumeKey = "MusicVolume";
  static constexpr const char* kEffectsVolumeKey = "EffectsVolume";
  static constexpr const char* kFullscreenKey = "Fullscreen";
  static constexpr const char* kAudioOffsetKey = "AudioOffsetMs";
  static constexpr const char* kVisualOffsetKey = "VisualOffsetMs";
  static constexpr int kOffsetLimitMs = 500;

  int musicVolume = 80;     // percent, 0 to 100
  int effectsVolume = 100;  // percent, 0 to 100
  bool fullscreen = false;

  static PlayerSettings Load();

  // Milliseconds, -500 to 500, default 0. The audio offset runs the run's clock that far behind the
  // music heard (a press that late is judged exact); the visual offset draws the markers that far
  // ahead of where they are judged (for a screen that shows them late).
  struct Offsets {
    int audioMs = 0;
    int visualMs = 0;
  };
  static Offsets LoadOffsets();
  // Keeps a calibrated audio offset, clamped to the range; false when the file cannot be written.
  static bool StoreAudioOffset(int ms);
  static bool StoreVisualOffset(int ms);
  // The music volume sets the music groups ("Music", "Overlay Music"), the effects volume the
  // "Sound FX" and "UI" groups, as gains in decibels: 20 log10 of the fraction, silence at 0.
  void ApplyVolumes(AudioMixer mixer) const;
  static bool StoreFullscreen(bool fullscreen);
  static float PercentToDecibels(int percent);
};

}  // namespace procession
