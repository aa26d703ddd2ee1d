#include "app/scenes/main_scene/main_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/scenes/dance_autoplay.h"
#include "app/scenes/main_scene/main_scene_parts.h"
#include "dance/beat_spawner.h"
#include "dance/fx_manager.h"
#include "dance/game_manager.h"
#include "dance/level_loader.h"
#include "dance/run_tally.h"
#include "dance/score.h"
#include "dance/ui_dance_button_area.h"
#include "dance/ui_trail_beat.h"
#include "platform/audio/audio.h"
#include "platform/audio/music_clock.h"
#include "platform/io/settings.h"
#include "screens/ui_game.h"
#include "screens/ui_level_item.h"
#include "screens/ui_level_item_area.h"
#include "sound/audio_center.h"
#include "sound/audio_data_category.h"
#include "support/scene_fixture.h"
#include "team/fx_coffin_team.h"

namespace procession {
namespace {

// "SC Main" with its progress kept in a fresh settings file.
class MainSceneTest : public testing::SceneFixture {
 protected:
  MainSceneTest() : SceneFixture("procession-main") {}

  // Plays level entry `entry` from the menu to the result page by itself; returns the result texts.
  std::string Play(int entry, float accuracy, uint64_t seed, double step = Engine::kFixedStep, bool mash = false) {
    engine.RandomGen().Seed(seed);
    EXPECT_TRUE(engine.LoadScene(GameManager::kMainScene));
    std::string error;
    EXPECT_TRUE(StartMainSceneAutoplay(engine, accuracy, entry, error, mash)) << error;
    engine.Run(MainSceneAutoplaySeconds(entry, 1), step);
    std::ostringstream out;
    EXPECT_TRUE(WriteDanceRunResult(out));
    return out.str();
  }
  // What the file on disk holds, read afresh.
  int StoredProgress() const { return SettingsStore(SettingsFile()).GetInt(GameManager::kLevelKey, -1); }

  static bool EntryLocked(int entry) {
    const auto* area = UIGame::instance->pageLevel->GetComponent<UILevelItemArea>();
    return area->levelItems.at(entry)->IsLocked();
  }
};

// The effects are short and decoded on worker threads from the scene's start, so no page change
// or first hit decodes on the game's thread; no music is, beyond what the level select asks for.
TEST_F(MainSceneTest, EveryEffectIsDecodedAheadFromTheStartAndNoMusicIs) {
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  const AudioCenter* center = AudioCenter::Instance();
  ASSERT_TRUE(center && center->audioDataCategory);
  int effects = 0;
  for (const auto& data : center->audioDataCategory->audioDataList)
    for (const auto& clip : data->clips) {
      if (data->mixerGroup == AudioData::MixerGroup::Music) {
        EXPECT_FALSE(clip->IsLoaded()) << data->name;
        if (data->name == "Rehearsal") {
          EXPECT_FALSE(clip->IsLoadingInBackground());
        }
        continue;
      }
      EXPECT_TRUE(clip->IsLoadingInBackground() || clip->IsLoaded()) << data->name;
      ++effects;
    }
  EXPECT_GE(effects, 8);
}

TEST_F(MainSceneTest, AWonLevelRanksSAndUnlocksTheNextInTheSettingsFile) {
  const std::string result = Play(0, 1, 1);
  EXPECT_NE(result.find("title: laid to rest\ndescription: a funeral to remember\nrank: S\n"), std::string::npos)
      << result;
  EXPECT_NE(result.find("hit: 100.00% Hit\n"), std::string::npos) << result;
  EXPECT_EQ(StoredProgress(), 1);
}

// Every marker can be pressed at the centre of its window: two markers of one side closer than the
// window's half-width would take both presses on the first and miss the second.
TEST_F(MainSceneTest, EveryLevelAutoplayedAtFullAccuracyHitsAllAndRanksS) {
  Settings::SetInt(GameManager::kLevelKey, GameManager::kLastLevel);
  for (int entry = 0; entry < 4; ++entry) {
    const std::string result = Play(entry, 1, 5, 1.0 / 256);
    EXPECT_NE(result.find("rank: S\n"), std::string::npos) << "level " << entry + 1 << ": " << result;
    EXPECT_NE(result.find("hit: 100.00% Hit\n"), std::string::npos) << "level " << entry + 1 << ": " << result;
  }
}

// The levels' markers are read while the menu shows, and a run starts on its own level's: the
// times and sides a fresh read of that level gives, whichever entry is chosen and in what order the
// reads came.
TEST_F(MainSceneTest, EachRunStartsOnItsOwnLevelsMarkersReadAheadOnTheMenu) {
  Settings::SetInt(GameManager::kLevelKey, GameManager::kLastLevel);
  for (int entry : {3, 0, 2}) {
    ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
    std::string error;
    ASSERT_TRUE(StartMainSceneAutoplay(engine, 1, entry, error)) << error;
    while (!(FxManager::instance && FxManager::instance->IsRunning()) && engine.Now() < 10) engine.Step();
    ASSERT_TRUE(FxManager::instance && FxManager::instance->IsRunning()) << "entry " << entry;
    const SceneObject* object = engine.FindObject("Beat Spawner");
    ASSERT_NE(object, nullptr);
    const BeatSpawner* spawner = object->GetComponent<BeatSpawner>();
    ASSERT_TRUE(spawner && spawner->IsRunning() && spawner->sheet) << "entry " << entry;
    const DanceData& level = *FxManager::instance->danceData;
    EXPECT_EQ(level.level, entry);
    std::vector<float> times;
    std::shared_ptr<DanceSheetData> sheet;
    ASSERT_TRUE(BeatSpawner::ReadLevel(level, times, sheet));
    EXPECT_EQ(spawner->markerTimes, times) << "entry " << entry;
    ASSERT_EQ(spawner->sheet->beats.size(), sheet->beats.size()) << "entry " << entry;
    for (size_t i = 0; i < sheet->beats.size(); ++i)
      ASSERT_EQ(spawner->sheet->beats[i].pos, sheet->beats[i].pos) << "entry " << entry << ", beat " << i;
  }
}

// Mashing both buttons every 100 ms finds every marker in its window: Classic, which ignores the
// presses on no marker, ranks it S; Precise counts them as misses.
TEST_F(MainSceneTest, MashingRanksSInClassicAndBelowCInPrecise) {
  const std::string classic = Play(0, 1, 1, 1.0 / 256, true);
  EXPECT_NE(classic.find("rank: S\n"), std::string::npos) << classic;
  EXPECT_NE(classic.find("hit: 100.00% Hit\n"), std::string::npos) << classic;
  SetJudgingOverride(Judging::Precise);
  const std::string precise = Play(0, 1, 1, 1.0 / 256, true);
  SetJudgingOverride(std::nullopt);
  EXPECT_NE(precise.find("rank: D\n"), std::string::npos) << precise;
  EXPECT_NE(precise.find("% Acc\n"), std::string::npos) << precise;
}

TEST_F(MainSceneTest, PreciseAutoplayAtFullAccuracyRanksSWithEveryPressPerfect) {
  SetJudgingOverride(Judging::Precise);
  const std::string result = Play(0, 1, 1, 1.0 / 256);
  SetJudgingOverride(std::nullopt);
  EXPECT_NE(result.find("rank: S\n"), std::string::npos) << result;
  EXPECT_NE(result.find("hit: 100.00% Acc\n"), std::string::npos) << result;
  EXPECT_EQ(GameManager::instance->tally.Count(Grade::Perfect), GameManager::instance->tally.Markers());
}

// A seeded run with worse grades, misses and stray presses: every number of the breakdown is what
// the markers themselves say.
TEST_F(MainSceneTest, TheResultBreakdownMatchesTheMarkersOfAScriptedRun) {
  Play(0, 0.8f, 3, 1.0 / 256);
  int hit = 0, missed = 0;
  for (const auto& beat : UIGame::instance->areaDanceButton->trailBeats) {
    hit += beat->Hitted();
    missed += beat->Missed();
  }
  const GameManager& score = *GameManager::instance;
  const RunTally& t = score.tally;
  ASSERT_GT(missed, 0) << "the script should miss some markers";
  EXPECT_EQ(t.Count(Grade::Perfect) + t.Count(Grade::Good) + t.Count(Grade::OK) + t.Count(Grade::Pass), hit);
  EXPECT_EQ(t.Count(Grade::Miss), missed);
  EXPECT_GT(t.Count(Grade::Good) + t.Count(Grade::OK) + t.Count(Grade::Pass), 0);
  EXPECT_LE(t.strays, missed) << "one press a marker: a stray press leaves its marker unhit";
  EXPECT_EQ(score.MaxCombo, std::max(t.maxMarkerCombo, t.maxTapCombo));

  auto shown = [&](const std::string& name) {
    const SceneObject* o = Canvas()->FindChild("Page Success/Breakdown/" + name);
    return o && o->GetComponent<TextLabel>() ? o->GetComponent<TextLabel>()->Text() : std::string("(none)");
  };
  const char* cells[] = {"Count Perfect", "Count Good", "Count OK", "Count Pass", "Count Miss"};
  for (int g = 0; g < kGradeCount; ++g) EXPECT_EQ(shown(cells[g]), std::to_string(t.counts[g])) << cells[g];
  EXPECT_EQ(shown("Count Stray"), std::to_string(t.strays));
  EXPECT_EQ(shown("Marker Combo"), std::to_string(t.maxMarkerCombo));
  EXPECT_EQ(shown("Tap Combo"), std::to_string(t.maxTapCombo));
  EXPECT_EQ(shown("Spread"), std::to_string(detail::WholeMilliseconds(t.OffsetSpread())));
  EXPECT_EQ(score.breakdown->DotCount(), hit) << "a dot per judged press";
  EXPECT_FALSE(Canvas()->FindChild("Page Success/Reason")->ActiveSelf()) << "a won run";
}

// The scores file beside the settings file keeps each level's best: "New best" shows when a run
// beats it, and the level select shows it.
TEST_F(MainSceneTest, AWonRunBeatingTheBestSaysSoAndTheLevelSelectShowsTheBest) {
  auto newBestShown = [&] { return Canvas()->FindChild("Page Success/New Best")->ActiveSelf(); };
  Play(0, 0.8f, 3, 1.0 / 256);
  EXPECT_TRUE(newBestShown()) << "the first won run";
  Play(0, 1, 1, 1.0 / 256);
  EXPECT_TRUE(newBestShown());
  Play(0, 0.8f, 3, 1.0 / 256);
  EXPECT_FALSE(newBestShown()) << "below the best";
  Play(0, 0.3f, 2);
  EXPECT_FALSE(newBestShown()) << "a failed run";
  EXPECT_TRUE(std::filesystem::exists(SettingsFile().parent_path() / "scores.json"));

  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  engine.Run(1.0);
  Click("Page Menu/" + std::string(main_scene::kPlayButton));
  engine.Run(1.0);
  auto shown = [&](const std::string& path) { return Canvas()->FindChild(path)->GetComponent<TextLabel>()->Text(); };
  EXPECT_EQ(shown("Page Level/Entry 1/Best Rank"), "S");
  EXPECT_EQ(shown("Page Level/Entry 1/Best Percent"), "100.00%");
  EXPECT_EQ(shown("Page Level/Entry 1/Tempo"), "96 BPM");
  EXPECT_EQ(shown("Page Level/Entry 2/Best Rank"), "") << "never won";
  EXPECT_TRUE(Canvas()->FindChild("Page Level/Entry 3/Lock")->ActiveSelf());
}

TEST_F(MainSceneTest, EveryLevelsBearersGetSpreadCycleOffsetsWhenItsLineUpComesIn) {
  Settings::SetInt(GameManager::kLevelKey, GameManager::kLastLevel);
  for (int entry = 0; entry < 4; ++entry) {
    ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
    std::string error;
    ASSERT_TRUE(StartMainSceneAutoplay(engine, 1, entry, error)) << error;
    engine.Run(3, Engine::kFixedStep);  // past the press on the entry, into the run
    ASSERT_TRUE(FxManager::instance && FxManager::instance->coffinTeam);
    FXCoffinTeam& team = *FxManager::instance->coffinTeam;
    const std::vector<FXCharacter*> members = team.members();
    ASSERT_FALSE(members.empty());
    bool spread = false;
    for (FXCharacter* c : members) {
      EXPECT_LE(std::abs(c->CycleOffset()), team.maxCycleOffset) << "level " << entry + 1;
      spread = spread || c->CycleOffset() != members[0]->CycleOffset();
    }
    EXPECT_TRUE(spread) << "level " << entry + 1 << "'s bearers dance in lockstep";
  }
}

TEST_F(MainSceneTest, AFailedRunShowsTheFailureTextsAndKeepsTheProgress) {
  const std::string result = Play(0, 0.3f, 2);
  EXPECT_NE(result.find("title: failed\ndescription: you ruined the funeral\nrank: None\n"), std::string::npos)
      << result;
  EXPECT_TRUE(Canvas()->FindChild("Page Success/Reason")->ActiveSelf()) << "the reason is given";
  EXPECT_EQ(StoredProgress(), -1) << "nothing written";
}

TEST_F(MainSceneTest, RestartReloadsTheSceneAtTheMenuWithTheProgressKept) {
  Play(0, 1, 3);
  ASSERT_EQ(StoredProgress(), 1);
  // A reference to the old canvas reads empty once its scene is gone; comparing addresses would not
  // tell, since the allocator may hand the new canvas the old one's memory.
  const Ref<UIGame> before = UIGame::instance;
  Click("Page Success/" + std::string(main_scene::kRestartButton));
  engine.Run(1.0);
  ASSERT_TRUE(UIGame::instance);
  EXPECT_FALSE(before) << "a fresh scene";
  EXPECT_TRUE(UIGame::instance->pageMenu->State());
  EXPECT_FALSE(UIGame::instance->pageSuccess->State());
  Click("Page Menu/" +
        std::string(main_scene::kPlayButton));  // the entries are filled as the level page first comes in
  engine.Run(1.0);
  EXPECT_FALSE(EntryLocked(0));
  EXPECT_FALSE(EntryLocked(1)) << "the level won before the restart";
  EXPECT_TRUE(EntryLocked(2));
}

// Retry and Next level load the scene afresh, with every counter at 0, and go straight into the run;
// Level select opens the level page; Next level is offered only when the next level is unlocked.
TEST_F(MainSceneTest, ResultPageButtonsLeadToARetryTheNextLevelOrTheLevelSelect) {
  auto shown = [&](const char* button) {
    return Canvas()->FindChild(std::string("Page Success/") + button)->ActiveInHierarchy();
  };
  Play(0, 0.3f, 2);  // failed: level 2 stays locked
  EXPECT_FALSE(shown(main_scene::kNextLevelButton));
  EXPECT_TRUE(shown(main_scene::kRetryButton));
  EXPECT_TRUE(shown(main_scene::kLevelSelectButton));

  struct Case {
    const char* button;
    int level;  // the level running afterwards; -1: none, the level page is in
  };
  for (const Case c : {Case{main_scene::kRetryButton, 0}, Case{main_scene::kNextLevelButton, 1},
                       Case{main_scene::kLevelSelectButton, -1}}) {
    Play(0, 1, 1, 1.0 / 256);
    ASSERT_TRUE(shown(main_scene::kNextLevelButton)) << "won: level 2 unlocked";
    const Ref<GameManager> before = GameManager::instance;
    Click(std::string("Page Success/") + c.button);
    engine.Run(1.5);
    EXPECT_FALSE(before) << c.button << ": a fresh scene";
    const FxManager& fx = *FxManager::instance;
    const UIGame& ui = *UIGame::instance;
    EXPECT_FALSE(ui.pageMenu->State()) << c.button;
    if (c.level >= 0) {
      EXPECT_TRUE(fx.IsRunning()) << c.button;
      EXPECT_EQ(fx.danceData->level, c.level) << c.button;
      EXPECT_TRUE(ui.pageGame->State()) << c.button;
      EXPECT_EQ(GameManager::instance->BeatsHit + GameManager::instance->MaxCombo, 0) << c.button << ": counted afresh";
    } else {
      EXPECT_FALSE(fx.IsRunning());
      EXPECT_TRUE(ui.pageLevel->State());
    }
  }
  // The visit is used once: the next load of the scene shows the menu.
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  engine.Run(1.0);
  EXPECT_TRUE(UIGame::instance->pageMenu->State());
  EXPECT_FALSE(FxManager::instance->IsRunning());
}

TEST_F(MainSceneTest, TheSameSeedAndAccuracyGiveTheSameResultOnEveryLevel) {
  Settings::SetInt(GameManager::kLevelKey, GameManager::kLastLevel);
  for (int entry = 0; entry < 4; ++entry) {
    const std::string first = Play(entry, 0.8f, 11 + entry, 1.0 / 256);
    EXPECT_NE(first.find("rank: "), std::string::npos) << "level " << entry + 1 << ": " << first;
    EXPECT_EQ(Play(entry, 0.8f, 11 + entry, 1.0 / 256), first) << "level " << entry + 1;
  }
}

// Left alone, a run neither fails nor counts a miss before its first marker reaches its button: the
// tap area and the energy bar wait for it. The Last Parade used to fail at 5.6 s, before its first
// marker at 6.67 s, and count every intro tap window as a miss.
TEST_F(MainSceneTest, WithNoInputNoLevelFailsOrCountsAMissBeforeItsFirstMarkerArrives) {
  Settings::SetInt(GameManager::kLevelKey, GameManager::kLastLevel);
  const std::shared_ptr<DanceDataCategory> levels = LevelLoader::LoadGameLevels();
  ASSERT_TRUE(levels);
  ASSERT_EQ(levels->danceDatas.size(), 4u);
  for (const auto& level : levels->danceDatas) {
    SCOPED_TRACE(level->name);
    ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
    engine.Run(0.5);
    UIGame::instance->OnStartLevel(level);
    const std::shared_ptr<Score> score = Score::LoadGameScore(level->music->name);
    ASSERT_TRUE(score);
    const double first = score->MarkerTimes().front();
    FxManager* fx = FxManager::instance.Get();
    ASSERT_TRUE(fx);
    engine.Step();
    ASSERT_TRUE(fx->IsRunning());
    while (fx->Timer() < first) {
      engine.Step();
      ASSERT_TRUE(fx->IsRunning()) << "ended at run time " << fx->Timer();
      ASSERT_EQ(GameManager::instance->BeatsMiss, 0) << "at run time " << fx->Timer();
    }
    engine.Run(30);
    EXPECT_FALSE(fx->IsRunning()) << "left alone, the run fails in the end";
    EXPECT_GE(fx->Timer(), FxManager::kFailTime);
  }
}

// With AudioOffsetMs = X the run's clock keeps X behind the music heard, so a press made X ms after
// a note is heard is judged exactly on it; the same press without the offset is judged that late.
TEST_F(MainSceneTest, APressMadeTheAudioOffsetAfterANoteIsJudgedExact) {
  struct Case {
    int settingMs;
    int pressMs;  // after the note is heard
  };
  const Case cases[] = {{0, 0}, {80, 80}, {-120, -120}, {250, 250}, {0, 80}, {-40, 0}};
  const std::shared_ptr<DanceDataCategory> levels = LevelLoader::LoadGameLevels();
  ASSERT_TRUE(levels);
  const std::shared_ptr<DanceData> level = levels->danceDatas.front();
  const std::vector<float> times = Score::LoadGameScore(level->music->name)->MarkerTimes();
  for (const Case& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.settingMs) + " ms, pressed " + std::to_string(c.pressMs) + " ms late");
    Settings::SetInt("AudioOffsetMs", c.settingMs);
    ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
    engine.Run(0.5);
    UIGame::instance->OnStartLevel(level);
    engine.Step();
    FxManager* fx = FxManager::instance.Get();
    ASSERT_TRUE(fx && fx->IsRunning() && fx->RunClock());
    const auto& beats = UIGame::instance->areaDanceButton->trailBeats;
    const size_t presses = 6;
    size_t pressed = 0;
    while (pressed < presses && fx->IsRunning()) {
      engine.Step();
      if (beats.size() <= pressed) continue;
      int64_t frame = 0;
      ASSERT_TRUE(fx->RunClock()->FrameOfMusic(times[pressed], frame));
      // The null output's frames are heard as the frame clock reaches them.
      const double heard = static_cast<double>(frame) / AudioSystem::Current().SampleRate();
      const double pressAt = heard + c.pressMs / 1000.0;
      if (engine.RealNow() < pressAt) continue;
      const UITrailBeat& beat = *beats[pressed];
      if (beat.pos == DanceSheetData::PosType::L) {
        UIGame::instance->OnDanceButtonL();
      } else {
        UIGame::instance->OnDanceButtonR();
      }
      ASSERT_TRUE(beat.Hitted()) << "marker " << pressed;
      const double judgedLate = (beat.trailPercent - (beat.buttonRange.x + beat.buttonRange.y) / 2) * beat.trailTime;
      const double pressedLate = engine.RealNow() - pressAt;  // the step's end can be past the moment
      EXPECT_NEAR(judgedLate - pressedLate, (c.pressMs - c.settingMs) / 1000.0, 1.5 * Engine::kFixedStep)
          << "marker " << pressed;
      ++pressed;
    }
    EXPECT_EQ(pressed, presses);
  }
}

TEST_F(MainSceneTest, AutoplayRefusesALevelTheListDoesNotHoldOrTheProgressHasNotReached) {
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  std::string error;
  EXPECT_FALSE(StartMainSceneAutoplay(engine, 1, 4, error));
  EXPECT_EQ(error, "--level takes a level from 1 to 4, not 5");
  EXPECT_FALSE(StartMainSceneAutoplay(engine, 1, 1, error));
  EXPECT_EQ(error, "--level 2 is locked: the progress reaches level 1 (win the levels before it first)");
}

}  // namespace
}  // namespace procession
