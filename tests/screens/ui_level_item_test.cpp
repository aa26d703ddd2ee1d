/*
 * Covers one entry of the level list: the text it writes for a level, the look it takes when
 * locked or unlocked, and what a press does. Setting the level fills whichever labels are
 * connected, while the lock state controls two images and the background tint. A press goes
 * through UIGame to the driver and the pages, so that test builds those as well and checks them
 * together. The formatting helpers are also tested directly with edge values.
 */
#include "screens/ui_level_item.h"

#include <gtest/gtest.h>

#include <string>

#include "dance/fx_manager.h"
#include "dance/game_manager.h"
#include "dance/personal_bests.h"
#include "platform/io/settings.h"
#include "screens/ui_game.h"
#include "screens/ui_page.h"

namespace procession {
namespace {

TEST(UILevelItemFormat, LengthsShowFlooredMinutesAndSecondsWithTwoDigits) {
  struct Case {
    float seconds;
    const char* expected;
  };
  // Fractions are dropped, so 125.5 becomes 125 s, or 2 minutes and 5 seconds. Minutes run past 99
  // without turning into hours, and a negative length keeps its sign in the seconds part.
  for (const Case c : {Case{125.5f, "02:05"}, Case{60.f, "01:00"}, Case{59.9f, "00:59"}, Case{3.f, "00:03"},
                       Case{0.f, "00:00"}, Case{6000.f, "100:00"}, Case{-3.f, "00:-03"}}) {
    EXPECT_EQ(detail::FormatLevelLength(c.seconds), c.expected) << c.seconds;
  }
  // Taking 60 off a float this large changes nothing; the length must still come out.
  EXPECT_EQ(detail::FormatLevelLength(1e30f).substr(0, 3), "214");
}

class UILevelItemTest : public ::testing::Test {
 protected:
  UILevelItemTest() {
    SceneObject& o = engine.CreateObject("Entry");
    item = &o.AddComponent<UILevelItem>();
    item->textName = &engine.CreateObject("Name", &o).AddComponent<TextLabel>();
    item->textTime = &engine.CreateObject("Time", &o).AddComponent<TextLabel>();
    item->backgroundImage = &engine.CreateObject("Background", &o).AddComponent<UIImage>();
    item->nextImage = &engine.CreateObject("Next", &o).AddComponent<UIImage>();
    item->lockImage = &engine.CreateObject("Lock", &o).AddComponent<UIImage>();
    // This colour has to differ from both tints, since Look() uses it to recognise a background
    // that was never recoloured.
    item->backgroundImage->SetColor(kAuthored);
  }
  // What the entry looks like: next and lock shown or not, and the background tint.
  std::string Look() const {
    const Color c = item->backgroundImage->Color();
    const char* tint = c == kAuthored                    ? "authored"
                       : c == UILevelItem::kLockedTint   ? "locked tint"
                       : c == UILevelItem::kUnlockedTint ? "unlocked tint"
                                                         : "other";
    return std::string(item->nextImage->Owner().ActiveSelf() ? "next " : "") +
           (item->lockImage->Owner().ActiveSelf() ? "lock " : "") + tint;
  }

  static constexpr Color kAuthored{0.2f, 0.4f, 0.6f, 1};
  Engine engine;
  UILevelItem* item = nullptr;
};

TEST_F(UILevelItemTest, LockLookChangesOnlyWhenTheLockChanges) {
  struct Case {
    bool write;
    const char* look;
  };
  // An entry unlocked from the start keeps its authored look; both images start shown.
  for (const Case c : {Case{false, "next lock authored"}, Case{true, "lock locked tint"},
                       Case{true, "lock locked tint"}, Case{false, "next unlocked tint"}}) {
    // One entry carries its state through the cases, so their order matters: unlocking at the
    // start changes nothing, the second lock repeats the first, and unlocking afterwards gives the
    // unlocked tint, not the authored colour.
    item->SetIsLock(c.write);
    EXPECT_EQ(Look(), c.look) << "after writing " << c.write;
  }
}

TEST_F(UILevelItemTest, DanceDataWritesTheNameAndTheLength) {
  auto level = std::make_shared<DanceData>();
  level->name = "Rehearsal";
  // The length shown is the span and not the end time: 127.5 - 2 = 125.5 s, written as 02:05.
  level->timeRange = {2.f, 127.5f};
  item->SetDanceData(level);
  EXPECT_EQ(item->DanceData(), level);
  EXPECT_EQ(item->textName->Text(), "Rehearsal");
  EXPECT_EQ(item->textTime->Text(), "02:05");
}

TEST_F(UILevelItemTest, DanceDataWritesTheTempoAndThePersonalBestOfTheJudgingMode) {
  SettingsStore store("");
  Settings::SetCurrent(&store);
  // These three labels are connected only in this test; the others leave them empty, so setting a
  // level must also work without them.
  item->textTempo = &engine.CreateObject("Tempo", &item->Owner()).AddComponent<TextLabel>();
  item->textBestRank = &engine.CreateObject("Best rank", &item->Owner()).AddComponent<TextLabel>();
  item->textBestPercent = &engine.CreateObject("Best percent", &item->Owner()).AddComponent<TextLabel>();
  auto level = std::make_shared<DanceData>();
  level->name = "Rehearsal";
  // 60 / 0.46875 is exactly 128 beats per minute.
  level->beatTime = 0.46875f;
  item->SetDanceData(level);
  EXPECT_EQ(item->textTempo->Text(), "128 BPM");
  EXPECT_EQ(item->textBestRank->Text(), "") << "never won";
  EXPECT_EQ(item->textBestPercent->Text(), "");
  // Bests are stored under the level's name and the judging mode. The score counts hundredths of a
  // percent, so 9342 is shown as 93.42%.
  PersonalBests::Record("Rehearsal", Judging::Precise, {"A", 9342, 12});
  // The best is looked up when the level is set, so the same level is set again to refresh the
  // labels.
  item->SetDanceData(level);
  EXPECT_EQ(item->textBestRank->Text(), "") << "Classic has no best yet";
  SetJudgingOverride(Judging::Precise);
  item->SetDanceData(level);
  // The override is global, so it is lifted straight after the labels are written; the text they
  // hold stays as it was.
  SetJudgingOverride(std::nullopt);
  EXPECT_EQ(item->textBestRank->Text(), "A");
  EXPECT_EQ(item->textBestPercent->Text(), "93.42%");
  // The store is local to this test, so the global pointer must let go of it before the function
  // returns.
  Settings::SetCurrent(nullptr);

  EXPECT_EQ(detail::BeatsPerMinute(0.625f), 96);
  // The beat length is a rounded fraction (60 / 144), so the result has to come out as the whole
  // number 144. Zero and negative beat lengths give 0 instead of a meaningless tempo.
  EXPECT_EQ(detail::BeatsPerMinute(0.41666666f), 144);
  EXPECT_EQ(detail::BeatsPerMinute(0), 0);
  EXPECT_EQ(detail::BeatsPerMinute(-1), 0);
}

TEST_F(UILevelItemTest, PressStartsTheLevelUnlessTheEntryIsLockedOrHasNoLevel) {
  SceneObject& canvas = engine.CreateObject("Canvas");
  UIGame& game = canvas.AddComponent<UIGame>();
  game.pageGame = &engine.CreateObject("Game", &canvas).AddComponent<UIPage>();
  game.pageLevel = &engine.CreateObject("Level", &canvas).AddComponent<UIPage>();
  engine.CreateObject("Score").AddComponent<GameManager>();
  FxManager& driver = engine.CreateObject("Driver").AddComponent<FxManager>();
  engine.Step();
  // Both pages would show a press at once: the game page comes in active, the shown level page goes out.
  game.pageGame->activeWhenIn = true;
  // The level page starts active and in, so that a press which gets through is visible as this
  // page going out.
  game.pageLevel->Owner().SetActive(true);
  game.pageLevel->SetState(true);
  engine.Step();
  item->OnDown();
  // The step gives page changes time to happen; without it, the checks that nothing started could
  // pass too early.
  engine.Step();
  EXPECT_FALSE(driver.IsRunning()) << "an unlocked entry without a level starts nothing";
  EXPECT_FALSE(game.pageGame->State());
  EXPECT_TRUE(game.pageLevel->State());
  auto level = std::make_shared<DanceData>();
  level->timeRange = {0, 100};  // long enough to be still running a step later
  level->beatTime = 1;
  level->danceSections = {{0, 10, 1, {0, 10}}};
  level->cameraSections = {{"Play", 10, {0, 10}}};
  item->SetDanceData(level);
  // The entry now has a playable level, so the lock is the one thing that stops this press.
  item->SetIsLock(true);
  item->OnDown();
  engine.Step();
  EXPECT_FALSE(driver.IsRunning()) << "a locked entry starts no run";
  EXPECT_EQ(driver.danceData, nullptr);
  EXPECT_FALSE(game.pageGame->Owner().ActiveSelf()) << "a locked entry brings no page in";
  EXPECT_FALSE(game.pageGame->State());
  EXPECT_TRUE(game.pageLevel->State()) << "a locked entry keeps the level page";
  // Nothing but the lock changes between the last press and this one, which shows that the refused
  // press left the entry usable.
  item->SetIsLock(false);
  item->OnDown();
  engine.Step();
  EXPECT_TRUE(driver.IsRunning());
  EXPECT_EQ(driver.danceData, level);
  EXPECT_TRUE(game.pageGame->State());
  EXPECT_FALSE(game.pageLevel->State());
}

}  // namespace
}  // namespace procession
