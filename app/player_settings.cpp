#include "app/player_settings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/io/settings.h"

namespace procession {

namespace {

int ReadInRange(const char* key, int low, int high, int fallback) {
  const int value = Settings::GetInt(key, fallback);
  if (value >= low && value <= high) return value;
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
  s.hitSoundVolume = HitSoundVolume();
  return s;
}

int PlayerSettings::HitSoundVolume() { return ReadInRange(kHitSoundVolumeKey, 0, 100, kDefaultHitSoundVolume); }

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

}  // namespace procession
