#pragma once
// The player's own choices kept in the settings store: the music, effects and hit-sound volumes,
// whether the game window is fullscreen, the language and the two timing offsets. Absent keys give the
// defaults; a value out of range gives its default with one log line (once for each value read).
#include <cstdint>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"

namespace procession {

struct PlayerSettings {
  static constexpr const char* kMusicVolumeKey = "MusicVolume";
  static constexpr const char* kEffectsVolumeKey = "EffectsVolume";
  static constexpr const char* kFullscreenKey = "Fullscreen";
  static constexpr const char* kLanguageKey = "Language";
  static constexpr const char* kHitSoundVolumeKey = "HitSoundVolume";
  static constexpr int kDefaultHitSoundVolume = 60;
  static constexpr const char* kAudioOffsetKey = "AudioOffsetMs";
  static constexpr const char* kVisualOffsetKey = "VisualOffsetMs";
  static constexpr int kOffsetLimitMs = 500;

  int musicVolume = 80;     // percent, 0 to 100
  int effectsVolume = 100;  // percent, 0 to 100
  bool fullscreen = false;
  // 0 follows the system (the window) or English (headless); from 1, the game's tables in the order
  // of their codes (1 ar, 2 en, 3 he).
  int language = 0;
  int hitSoundVolume = kDefaultHitSoundVolume;  // percent, 0 to 100, of the hit and miss sounds' own loudness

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
  // The stored hit-sound volume alone, for the scenes that answer presses with a sound.
  static int HitSoundVolume();
  static float PercentToDecibels(int percent);
  // The code of `language` (a value of the Language key); empty for 0 or a value with no table.
  static std::string LanguageCode(int language);
  // The value of the Language key that names `code`; 0 when the game has no table for it.
  static int LanguageValue(const std::string& code);
};

// Applies the player's settings as they change, in both programs: the volumes to the current audio
// system's mixer, and the language. Made once, before the first scene, on an object that survives
// scene loads; it reads the store again only when the store's revision moves.
class LiveSettings : public Component {
 public:
  bool followSystemLanguage = false;  // what Language 0 means: the system's language, or English
  // The command line chose the language: the stored one applies only once the player changes it.
  bool languageFromCommandLine = false;

  void OnCreate() override;
  void Update() override;
  // Reads and applies now, whatever the revision (a test, or a change this step must hear at once).
  void ApplyNow();

 private:
  uint64_t revision_ = 0;
  int language_ = -1;  // the Language value applied, -1 before the first
};

// Makes the one LiveSettings of `engine` on its own object, which survives scene loads, and applies
// the settings at once.
LiveSettings& StartLiveSettings(Engine& engine, bool followSystemLanguage, bool languageFromCommandLine);

}  // namespace procession
