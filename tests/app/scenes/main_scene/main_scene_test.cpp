#include "app/scenes/main_scene/main_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "app/scenes/dance_autoplay.h"
#include "app/scenes/main_scene/main_scene_parts.h"
#include "dance/fx_manager.h"
#include "dance/game_manager.h"
#include "platform/io/settings.h"
#include "screens/ui_game.h"
#include "screens/ui_level_item.h"
#include "screens/ui_level_item_area.h"
#include "support/scene_fixture.h"
#include "team/fx_coffin_team.h"

namespace procession {
namespace {

// "SC Main" with its progress kept in a fresh settings file.
class MainSceneTest : public testing::SceneFixture {
 protected:
  MainSceneTest() : SceneFixture("procession-main") {}

  // Plays level entry `entry` from the menu to the result page by itself; returns the result texts.
  std::string Play(int entry, float accuracy, uint64_t seed, double step = Engine::kFixedStep) {
    engine.RandomGen().Seed(seed);
    EXPECT_TRUE(engine.LoadScene(GameManager::kMainScene));
    std::string error;
    EXPECT_TRUE(StartMainSceneAutoplay(engine, accuracy, entry, error)) << error;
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

TEST_F(MainSceneTest, TheSameSeedAndAccuracyGiveTheSameResultOnEveryLevel) {
  Settings::SetInt(GameManager::kLevelKey, GameManager::kLastLevel);
  for (int entry = 0; entry < 4; ++entry) {
    const std::string first = Play(entry, 0.8f, 11 + entry, 1.0 / 256);
    EXPECT_NE(first.find("rank: "), std::string::npos) << "level " << entry + 1 << ": " << first;
    EXPECT_EQ(Play(entry, 0.8f, 11 + entry, 1.0 / 256), first) << "level " << entry + 1;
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
