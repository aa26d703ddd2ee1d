#include "app/player_settings.h"

#include <gtest/gtest.h>

#include "platform/io/settings.h"

namespace procession {
namespace {

class PlayerSettingsTest : public ::testing::Test {
 protected:
  PlayerSettingsTest() : store_("") { Settings::SetCurrent(&store_); }
  ~PlayerSettingsTest() override { Settings::SetCurrent(nullptr); }
  static float Decibels(const AudioMixer& mixer, const char* parameter) {
    float db = 1;
    EXPECT_TRUE(mixer.GetFloat(parameter, db));
    return db;
  }

  SettingsStore store_;
};

TEST_F(PlayerSettingsTest, AbsentKeysGiveTheDefaults) {
  const PlayerSettings s = PlayerSettings::Load();
  EXPECT_EQ(s.musicVolume, 80);
  EXPECT_EQ(s.effectsVolume, 100);
  EXPECT_FALSE(s.fullscreen);
  EXPECT_EQ(s.hitSoundVolume, 60);
}

TEST_F(PlayerSettingsTest, OutOfRangeValuesGiveTheirDefaults) {
  Settings::SetInt(PlayerSettings::kMusicVolumeKey, 140);
  Settings::SetInt(PlayerSettings::kEffectsVolumeKey, -1);
  Settings::SetInt(PlayerSettings::kFullscreenKey, 2);
  Settings::SetInt(PlayerSettings::kHitSoundVolumeKey, 101);
  const PlayerSettings s = PlayerSettings::Load();
  EXPECT_EQ(s.musicVolume, 80);
  EXPECT_EQ(s.effectsVolume, 100);
  EXPECT_FALSE(s.fullscreen);
  EXPECT_EQ(s.hitSoundVolume, 60);
  Settings::SetInt(PlayerSettings::kHitSoundVolumeKey, 0);
  EXPECT_EQ(PlayerSettings::HitSoundVolume(), 0) << "0, silent, is in range";
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kMusicVolumeKey), 140) << "the player's file is left as written";
}

TEST_F(PlayerSettingsTest, VolumesSetTheMusicAndEffectsGroups) {
  Settings::SetInt(PlayerSettings::kMusicVolumeKey, 50);
  Settings::SetInt(PlayerSettings::kEffectsVolumeKey, 0);
  AudioSystem audio;
  PlayerSettings::Load().ApplyVolumes(audio.Mixer());
  EXPECT_NEAR(Decibels(audio.Mixer(), "Music Volume"), -6.02f, 0.01f);
  EXPECT_NEAR(Decibels(audio.Mixer(), "Overlay Music Volume"), -6.02f, 0.01f);
  EXPECT_LE(Decibels(audio.Mixer(), "Sound FX Volume"), AudioMixer::kSilenceDecibels);
  EXPECT_LE(Decibels(audio.Mixer(), "UI Volume"), AudioMixer::kSilenceDecibels);
  EXPECT_EQ(Decibels(audio.Mixer(), "Env Volume"), 0) << "the environment keeps its own level";
  EXPECT_EQ(PlayerSettings::PercentToDecibels(100), 0);
}

TEST_F(PlayerSettingsTest, FullscreenIsStoredAndReadBack) {
  ASSERT_TRUE(PlayerSettings::StoreFullscreen(true));
  EXPECT_TRUE(PlayerSettings::Load().fullscreen);
  ASSERT_TRUE(PlayerSettings::StoreFullscreen(false));
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kFullscreenKey, -1), 0);
}

}  // namespace
}  // namespace procession
