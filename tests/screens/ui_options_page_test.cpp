/*
 * Checks the options page's rules for reading and changing stored values. Each row names a
 * settings key, and the page reads and writes through whichever store is current; sliders clamp,
 * choices wrap around, and buttons run a callback. The second test opens two stores on one file to
 * check that saving one key does not undo what another running copy has saved.
 */
#include "screens/ui_options_page.h"

#include <gtest/gtest.h>

#include "platform/io/settings.h"

namespace procession {
namespace {

// The page's rules on bare rows, without the scene's look.
class UIOptionsPageTest : public ::testing::Test {
 protected:
  UIOptionsPageTest() : store_("") {
    Settings::SetCurrent(&store_);
    Engine::BuildScope build(engine);
    page = &engine.CreateObject("Options").AddComponent<UIOptionsPage>();
    page->rows = {
        {OptionRow::Kind::Slider, "Volume", 0, 100, 80, 5, 10, "Volume", {}, {}},
        {OptionRow::Kind::Choice, "Mode", 0, 2, 0, 1, 1, "Mode", {"A", "B", "C"}, {}},
        {OptionRow::Kind::Button, "", 0, 0, 0, 1, 1, "Act", {}, [this] { ++pressed; }},
    };
  }
  ~UIOptionsPageTest() override { Settings::SetCurrent(nullptr); }

  SettingsStore store_;
  Engine engine;
  UIOptionsPage* page = nullptr;
  int pressed = 0;
};

TEST_F(UIOptionsPageTest, SlidersClampChoicesWrapAndAStoredValueOutOfRangeReadsAsTheDefault) {
  // Nothing is stored yet, so the change starts from the default: 80 + 30 = 110, cut to 100.
  page->Change(0, 30);
  EXPECT_EQ(Settings::GetInt("Volume", -1), 100) << "clamped at the top";
  page->SetFraction(0, -2);
  EXPECT_EQ(Settings::GetInt("Volume", -1), 0);
  // A fraction maps onto the row's range and is stored whole: 0.333 of 0 to 100 gives 33.
  page->SetFraction(0, 0.333f);
  EXPECT_EQ(Settings::GetInt("Volume", -1), 33);
  // One step below the first choice wraps to the last, index 2; pressing the row then moves on
  // past the end to index 0.
  page->Change(1, -1);
  EXPECT_EQ(Settings::GetInt("Mode", -1), 2) << "a choice wraps";
  page->Press(1);
  EXPECT_EQ(Settings::GetInt("Mode", -1), 0);
  // Written straight to the settings, past the page's clamping, to imitate a bad stored value.
  Settings::SetInt("Volume", 500);
  EXPECT_EQ(page->Value(0), 80);
  page->Change(0, -5);
  EXPECT_EQ(Settings::GetInt("Volume", -1), 75) << "a change starts from the default";
  page->Press(2);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(page->Selected(), 2);
}

TEST_F(UIOptionsPageTest, AnotherCopysKeyWrittenMeanwhileSurvivesThisPagesChange) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "procession-options-two-copies.json";
  // Removes anything left by an interrupted run, which would change the starting values.
  std::filesystem::remove(file);
  {
    SettingsStore mine(file);
    // Both stores are opened before either writes, so neither has seen the other's key when it was
    // created.
    SettingsStore theirs(file);
    Settings::SetCurrent(&mine);
    page->Change(0, 5);
    theirs.SetInt("level", 3);  // the other copy of the game, at the same time
    // This save comes after the other copy's. Writing back everything this store remembered from
    // before would lose "level".
    page->Change(1, 1);
    // A third store reads the file anew, so the checks see what was saved and not what either copy
    // holds in memory.
    SettingsStore reread(file);
    EXPECT_EQ(reread.GetInt("Volume", -1), 85);
    EXPECT_EQ(reread.GetInt("Mode", -1), 1);
    EXPECT_EQ(reread.GetInt("level", -1), 3);
    // The page's store must be current again before the local one is destroyed at the end of this
    // block.
    Settings::SetCurrent(&store_);
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace procession
