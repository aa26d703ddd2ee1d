/*
 * Turns stored integers into checked player settings and pushes them into the running game. Reads
 * go through one range check, so callers get a usable value whatever the store holds, while the
 * offset setters clamp before writing. LiveSettings compares the store's revision with the one it
 * last applied and, when they differ, reloads the settings and hands them to the mixer, the score,
 * the effects, the button area and the localisation.
 */
#include "app/player_settings.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "app/command_line.h"
#include "dance/fx_manager.h"
#include "dance/game_manager.h"
#include "dance/ui_dance_button_area.h"
#include "platform/core/log.h"
#include "platform/io/localisation.h"
#include "platform/io/settings.h"
#include "screens/ui_game.h"

namespace procession {

namespace {

// The bounds are inclusive. The fallback serves both an absent key and a bad value, and the bad
// value stays in the store.
int ReadInRange(const char* key, int low, int high, int fallback) {
  const int value = Settings::GetInt(key, fallback);
  if (value >= low && value <= high) return value;
  // Settings are read again whenever any of them changes: each bad value is told once.
  static std::set<std::pair<std::string, int>> told;
  // The set is keyed by key and value together: MusicVolume at 150 warns once however often it is
  // reread, and a later 200 warns again.
  if (told.emplace(key, value).second)
    Log::Warning(std::string("settings: '") + key + "' is " + std::to_string(value) + ", expected " +
                 std::to_string(low) + " to " + std::to_string(high) + "; using " + std::to_string(fallback));
  return fallback;
}

}  // namespace

PlayerSettings PlayerSettings::Load() {
  PlayerSettings s;
  s.musicVolume = ReadInRange(kMusicVolumeKey, 0, 100, s.musicVolume);
  s.effectsVolume = ReadInRange(kEffectsVolumeKey, 0, 100, s.effectsVolume);
  s.fullscreen = ReadInRange(kFullscreenKey, 0, 1, 0) == 1;
  const int languages = static_cast<int>(Localisation::Current().Languages().size());
  // The upper bound follows the number of tables: with three, 0 to 3 pass and 4 falls back to 0.
  s.language = ReadInRange(kLanguageKey, 0, languages, 0);
  s.hitSoundVolume = HitSoundVolume();
  return s;
}

PlayerSettings::Offsets PlayerSettings::LoadOffsets() {
  Offsets o;
  o.audioMs = ReadInRange(kAudioOffsetKey, -kOffsetLimitMs, kOffsetLimitMs, 0);
  o.visualMs = ReadInRange(kVisualOffsetKey, -kOffsetLimitMs, kOffsetLimitMs, 0);
  return o;
}

bool PlayerSettings::StoreAudioOffset(int ms) {
  return Settings::SetInt(kAudioOffsetKey, std::clamp(ms, -kOffsetLimitMs, kOffsetLimitMs));
}

bool PlayerSettings::StoreVisualOffset(int ms) {
  return Settings::SetInt(kVisualOffsetKey, std::clamp(ms, -kOffsetLimitMs, kOffsetLimitMs));
}

int PlayerSettings::HitSoundVolume() { return ReadInRange(kHitSoundVolumeKey, 0, 100, kDefaultHitSoundVolume); }

// 100 gives 0 dB, 50 about -6 dB and 80 about -1.9 dB. Zero returns early because log10(0) is
// minus infinity; percentages above 100 count as 100, so this never amplifies.
float PlayerSettings::PercentToDecibels(int percent) {
  if (percent <= 0) return AudioMixer::kSilenceDecibels;
  return std::max(AudioMixer::kSilenceDecibels, 20.f * std::log10(std::min(percent, 100) / 100.f));
}

void PlayerSettings::ApplyVolumes(AudioMixer mixer) const {
  const float music = PercentToDecibels(musicVolume);
  const float effects = PercentToDecibels(effectsVolume);
  mixer.SetFloat("Music Volume", music);
  mixer.SetFloat("Overlay Music Volume", music);
  mixer.SetFloat("Sound FX Volume", effects);
  mixer.SetFloat("UI Volume", effects);
}

bool PlayerSettings::StoreFullscreen(bool fullscreen) { return Settings::SetInt(kFullscreenKey, fullscreen ? 1 : 0); }

std::string PlayerSettings::LanguageCode(int language) {
  const std::vector<std::string> codes = Localisation::Current().Languages();
  if (language < 1 || language > static_cast<int>(codes.size())) return {};
  return codes[static_cast<size_t>(language - 1)];
}

// Inverse of LanguageCode: values are list positions plus one, so the second code gives 2, and
// LanguageCode(2) reads index 1.
int PlayerSettings::LanguageValue(const std::string& code) {
  const std::vector<std::string> codes = Localisation::Current().Languages();
  const auto it = std::find(codes.begin(), codes.end(), code);
  return it == codes.end() ? 0 : static_cast<int>(it - codes.begin()) + 1;
}

void LiveSettings::OnCreate() { ApplyNow(); }

void LiveSettings::Update() {
  if (Settings::Revision() != revision_) ApplyNow();
}

void LiveSettings::ApplyNow() {
  // Taken before the values are read, so a change arriving during the reads still shows as a new
  // revision at the next Update.
  revision_ = Settings::Revision();
  const PlayerSettings s = PlayerSettings::Load();
  if (AudioSystem* audio = AudioSystem::CurrentOrNull()) s.ApplyVolumes(audio->Mixer());
  if (GameManager* score = GameManager::instance.Get()) score->hitSoundVolume = s.hitSoundVolume;
  // The offsets, as the scene first set them, also when changed during a run (from the pause panel).
  const PlayerSettings::Offsets offsets = PlayerSettings::LoadOffsets();
  // The cast comes before the division: 120 ms gives 0.12 s, where integer division would give 0.
  if (FxManager* fx = FxManager::instance.Get()) fx->audioOffset = static_cast<float>(offsets.audioMs) / 1000;
  if (UIGame* ui = UIGame::instance.Get(); ui && ui->areaDanceButton)
    ui->areaDanceButton->markerDrawLead = static_cast<float>(offsets.visualMs) / 1000;
  // Volumes and offsets are reapplied at every change of the store, but the language only when its
  // own value moved. Keep anything that must run each time above this return.
  if (s.language == language_) return;
  const bool first = language_ < 0;
  language_ = s.language;
  // The stored value is already noted in language_, so the command line's choice holds until the
  // key takes a different value.
  if (first && languageFromCommandLine) return;
  if (s.language > 0) {
    Localisation::Current().SetLanguage(PlayerSettings::LanguageCode(s.language));
  } else if (followSystemLanguage) {
    Localisation::Current().SetLanguage("en");  // the system's, when the game has it
    FollowSystemLanguage();
  } else {
    Localisation::Current().SetLanguage("en");
  }
}

// Both flags must be set before OnCreate runs: its ApplyNow reads them, and
// languageFromCommandLine counts only on that first pass.
LiveSettings& StartLiveSettings(Engine& engine, bool followSystemLanguage, bool languageFromCommandLine) {
  Engine::BuildScope scope(engine);
  SceneObject& o = engine.CreateObject("Player Settings");
  o.SetSurviveSceneLoad(true);
  LiveSettings& live = o.AddComponent<LiveSettings>();
  live.followSystemLanguage = followSystemLanguage;
  live.languageFromCommandLine = languageFromCommandLine;
  return live;
}

}  // namespace procession
