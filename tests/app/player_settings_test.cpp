/*
 * Checks how stored integers become the player's settings. Some cases write keys and read them
 * back through PlayerSettings; the live ones step an engine and look for a changed key in the
 * mixer, the language or the scene's components. All of them go through the static Settings calls,
 * which the fixture points at a store of its own for the length of one test. A live case first
 * builds what it will look at, then calls StartLiveSettings, and from then on changes keys and
 * steps before checking.
 */
#include "app/player_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "dance/fx_manager.h"
#include "dance/game_manager.h"
#include "dance/ui_dance_button_area.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/io/assets.h"
#include "platform/io/localisation.h"
#include "platform/io/settings.h"
#include "screens/ui_game.h"

namespace procession {
namespace {

class PlayerSettingsTest : public ::testing::Test {
 protected:
  PlayerSettingsTest() : store_("") { Settings::SetCurrent(&store_); }
  // The body runs before store_ is destroyed, so the current store never points at a dead object.
  ~PlayerSettingsTest() override { Settings::SetCurrent(nullptr); }
  static float Decibels(const AudioMixer& mixer, const char* parameter) {
    // No check in these tests accepts 1, so a lookup that fails and leaves db alone cannot pass as
    // a level. The failed EXPECT_TRUE does not end the test.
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
  // A value out of range is replaced by the default, not by the nearest limit: 140 reads as 80
  // rather than 100, and -1 as 100 rather than 0. For fullscreen, 2 is neither 0 nor 1.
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
  // Half the amplitude is 20 * log10(0.5) = -6.02 dB. Zero percent has no finite logarithm, so the
  // muted groups are compared with the silence floor instead.
  EXPECT_NEAR(Decibels(audio.Mixer(), "Music Volume"), -6.02f, 0.01f);
  EXPECT_NEAR(Decibels(audio.Mixer(), "Overlay Music Volume"), -6.02f, 0.01f);
  EXPECT_LE(Decibels(audio.Mixer(), "Sound FX Volume"), AudioMixer::kSilenceDecibels);
  EXPECT_LE(Decibels(audio.Mixer(), "UI Volume"), AudioMixer::kSilenceDecibels);
  EXPECT_EQ(Decibels(audio.Mixer(), "Env Volume"), 0) << "the environment keeps its own level";
  EXPECT_EQ(PlayerSettings::PercentToDecibels(100), 0);
}

TEST_F(PlayerSettingsTest, OffsetsReadFromMinus500To500AndAnythingElseGivesZeroWithOneWarning) {
  struct Case {
    int stored;
    int read;
    size_t warnings;
  };
  // Both limits are accepted, and one step past either is refused.
  const Case cases[] = {{0, 0, 0},   {-500, -500, 0}, {500, 500, 0}, {37, 37, 0},
                        {501, 0, 1}, {-501, 0, 1},    {99999, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Settings::SetInt(PlayerSettings::kAudioOffsetKey, c.stored);
    // The visual offset gets the opposite sign, so each row tries both ends of the range. As the
    // range is symmetric, both keys fail together: 501 and -501 give two warnings, hence the
    // doubled count below.
    Settings::SetInt(PlayerSettings::kVisualOffsetKey, -c.stored);
    LogCapture log;
    const PlayerSettings::Offsets o = PlayerSettings::LoadOffsets();
    EXPECT_EQ(o.audioMs, c.read);
    EXPECT_EQ(o.visualMs, c.read == 0 ? 0 : -c.read);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2 * c.warnings);
    if (c.warnings) {
      EXPECT_TRUE(log.Contains("'AudioOffsetMs' is " + std::to_string(c.stored)));
    }
  }
  // The loop leaves 99999 under this key, so it has to be removed to test an absent one.
  Settings::DeleteKey(PlayerSettings::kAudioOffsetKey);
  EXPECT_EQ(PlayerSettings::LoadOffsets().audioMs, 0) << "absent";
}

TEST_F(PlayerSettingsTest, AStoredAudioOffsetIsClampedToItsRange) {
  ASSERT_TRUE(PlayerSettings::StoreAudioOffset(-42));
  EXPECT_EQ(PlayerSettings::LoadOffsets().audioMs, -42);
  ASSERT_TRUE(PlayerSettings::StoreAudioOffset(900));
  // Storing clamps where loading refuses: 900 is written as 500, while 501 found in the store
  // reads as 0. The raw key is read here to show that the limit was applied on writing.
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kAudioOffsetKey), 500);
}

TEST_F(PlayerSettingsTest, FullscreenIsStoredAndReadBack) {
  ASSERT_TRUE(PlayerSettings::StoreFullscreen(true));
  EXPECT_TRUE(PlayerSettings::Load().fullscreen);
  ASSERT_TRUE(PlayerSettings::StoreFullscreen(false));
  // The fallback of -1 tells a stored 0 from a missing key, which Load would also read as false.
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kFullscreenKey, -1), 0);
}

// The watcher the two programs make: a change stored during a run (the options page's) reaches
// the mixer and the language on the next step, and only a change makes it read again.
class LiveSettingsTest : public PlayerSettingsTest {
 protected:
  LiveSettingsTest() {
    EXPECT_GT(loc_.LoadFolder(AssetPath("localisation")), 0);
    Localisation::SetCurrent(&loc_);
  }
  // Runs before loc_ is destroyed. The members then go in reverse order, engine_ first, while the
  // mixer, the tables and the base fixture's store still exist.
  ~LiveSettingsTest() override { Localisation::SetCurrent(nullptr); }
  void Step() { engine_.Step(Engine::kFixedStep); }
  Localisation loc_;
  AudioSystem audio_;
  Engine engine_;
};

TEST_F(LiveSettingsTest, VolumesAndLanguageApplyAtTheNextStepAfterAChange) {
  StartLiveSettings(engine_, false, false);
  EXPECT_NEAR(Decibels(audio_.Mixer(), "Music Volume"), PlayerSettings::PercentToDecibels(80), 1e-4f)
      << "the defaults at once";
  EXPECT_EQ(loc_.Language(), "en");
  Settings::SetInt(PlayerSettings::kMusicVolumeKey, 0);
  Settings::SetInt(PlayerSettings::kEffectsVolumeKey, 50);
  Settings::SetInt(PlayerSettings::kLanguageKey, PlayerSettings::LanguageValue("he"));
  Step();
  EXPECT_LE(Decibels(audio_.Mixer(), "Music Volume"), AudioMixer::kSilenceDecibels);
  EXPECT_NEAR(Decibels(audio_.Mixer(), "UI Volume"), -6.02f, 0.01f);
  EXPECT_EQ(loc_.Language(), "he");
  Settings::SetInt(PlayerSettings::kLanguageKey, 0);
  Step();
  EXPECT_EQ(loc_.Language(), "en") << "0 is English where the program does not follow the system";
  // The new scene is built by an empty function, so only a watcher that survived the load can
  // bring the 100 to the mixer.
  engine_.RegisterScene("next", [](Engine&) {});
  ASSERT_TRUE(engine_.LoadScene("next"));
  Settings::SetInt(PlayerSettings::kMusicVolumeKey, 100);
  Step();
  EXPECT_EQ(Decibels(audio_.Mixer(), "Music Volume"), 0) << "the watcher outlives scene loads";
}

// The run's own settings follow a change made during the run too: the hit sounds' loudness on the
// score keeper, the audio offset on the driver's clock and the visual offset on the markers.
TEST_F(LiveSettingsTest, HitSoundsAndOffsetsReachTheRunningSceneAtTheNextStep) {
  GameManager& score = engine_.CreateObject("Score").AddComponent<GameManager>();
  FxManager& fx = engine_.CreateObject("Driver").AddComponent<FxManager>();
  SceneObject& canvas = engine_.CreateObject("Canvas");
  UIGame& ui = canvas.AddComponent<UIGame>();
  // No scene file is loaded here, so the link to the button area is set by hand; the visual offset
  // is checked through it.
  ui.areaDanceButton = &engine_.CreateObject("Buttons", &canvas).AddComponent<UIDanceButtonArea>();
  StartLiveSettings(engine_, false, false);
  Step();
  EXPECT_EQ(score.hitSoundVolume, PlayerSettings::kDefaultHitSoundVolume);
  Settings::SetInt(PlayerSettings::kHitSoundVolumeKey, 0);
  Settings::SetInt(PlayerSettings::kAudioOffsetKey, -120);
  Settings::SetInt(PlayerSettings::kVisualOffsetKey, 35);
  Step();
  EXPECT_EQ(score.hitSoundVolume, 0);
  // Offsets are stored in milliseconds and used in seconds: -120 becomes -0.12 and 35 becomes
  // 0.035.
  EXPECT_FLOAT_EQ(fx.audioOffset, -0.12f);
  EXPECT_FLOAT_EQ(ui.areaDanceButton->markerDrawLead, 0.035f);
}

TEST_F(LiveSettingsTest, LanguageValuesCountTheTablesAndABadOneWarnsOnce) {
  // Values count the loaded tables from 1, and one past the last gives an empty code.
  // LanguageValue is the way back from code to value.
  EXPECT_EQ(PlayerSettings::LanguageCode(1), "ar");
  EXPECT_EQ(PlayerSettings::LanguageCode(2), "en");
  EXPECT_EQ(PlayerSettings::LanguageCode(3), "he");
  EXPECT_EQ(PlayerSettings::LanguageCode(4), "");
  EXPECT_EQ(PlayerSettings::LanguageValue("he"), 3);
  // Capturing starts before the watcher does, so a warning from its first read is counted too.
  LogCapture log;
  Settings::SetInt(PlayerSettings::kLanguageKey, 9);
  StartLiveSettings(engine_, false, false);
  Settings::SetInt(PlayerSettings::kMusicVolumeKey, 10);  // read again
  Step();
  EXPECT_EQ(loc_.Language(), "en");
  // The volume change made the watcher meet the same 9 a second time, and the count must not grow.
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains("'Language' is 9, expected 0 to 3")) << log.Lines().front().text;
}

TEST_F(LiveSettingsTest, TheCommandLinesLanguageHoldsUntilThePlayerChoosesAnother) {
  Settings::SetInt(PlayerSettings::kLanguageKey, PlayerSettings::LanguageValue("ar"));
  loc_.SetLanguage("he");  // --language he
  StartLiveSettings(engine_, false, true);
  // An unrelated change causes a new read, in which the stored "ar" is still there but unchanged,
  // so "he" stays. Only a change of the language key itself takes over.
  Settings::SetInt(PlayerSettings::kMusicVolumeKey, 10);
  Step();
  EXPECT_EQ(loc_.Language(), "he");
  Settings::SetInt(PlayerSettings::kLanguageKey, PlayerSettings::LanguageValue("en"));
  Step();
  EXPECT_EQ(loc_.Language(), "en");
}

}  // namespace
}  // namespace procession
