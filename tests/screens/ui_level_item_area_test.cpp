/*
 * Checks how the level page hands out levels and locks on its first frame. Entry i takes item i of
 * the category, and it is open if i is not above the stored progress or if the item is an imported
 * song. One helper builds a page from a few counts and returns the locks as a string, so each test
 * can state its expectation as a short pattern.
 */
#include "screens/ui_level_item_area.h"

#include <gtest/gtest.h>

#include <string>

#include "dance/game_manager.h"
#include "platform/io/settings.h"

namespace procession {
namespace {

// Four entries on a level page and a game manager whose progress comes from an in-memory store.
class UILevelItemAreaTest : public ::testing::Test {
 protected:
  UILevelItemAreaTest() { Settings::SetCurrent(&store); }
  ~UILevelItemAreaTest() override { Settings::SetCurrent(nullptr); }

  // Builds the page with `entries` entries and `levels` levels, steps its first frame, and returns
  // each entry's lock as "L" or "-".
  std::string Locks(int stored, size_t entries, size_t levels, size_t songs = 0) {
    // A negative value means no stored progress. The key is then deleted rather than skipped,
    // because an earlier call in the same test may have written it.
    if (stored >= 0) {
      store.SetInt(GameManager::kLevelKey, stored);
    } else {
      store.DeleteKey(GameManager::kLevelKey);
    }
    // A new manager reads the store afresh.
    engine.CreateObject("Game").AddComponent<GameManager>();
    SceneObject& page = engine.CreateObject("Level page");
    // Tests may call this helper repeatedly on one engine; area then refers to the newest page, so
    // read it after the call of interest.
    area = &page.AddComponent<UILevelItemArea>();
    area->danceDataCategory = std::make_shared<DanceDataCategory>();
    for (size_t i = 0; i < levels; ++i) {
      auto level = std::make_shared<DanceData>();
      level->name = "Level " + std::to_string(i);
      level->timeRange = {0, 61.f + static_cast<float>(i)};
      area->danceDataCategory->danceDatas.push_back(level);
    }
    // Songs go after the levels, so with 4 levels the first song belongs to entry 4. Their level
    // of -1 is what sets them apart.
    for (size_t i = 0; i < songs; ++i) {
      auto song = std::make_shared<DanceData>();
      song->level = -1;
      song->song = "song " + std::to_string(i);
      area->danceDataCategory->danceDatas.push_back(song);
    }
    for (size_t i = 0; i < entries; ++i) {
      SceneObject& entry = engine.CreateObject("Entry", &page);
      UILevelItem& item = entry.AddComponent<UILevelItem>();
      item.textName = &entry.AddComponent<TextLabel>();
      area->levelItems.emplace_back(&item);
    }
    // Levels and locks are assigned during this first step, so they are read only after it.
    engine.Step();
    std::string locks;
    for (auto& item : area->levelItems) locks += item->IsLocked() ? "L" : "-";
    return locks;
  }

  SettingsStore store{""};
  Engine engine;
  UILevelItemArea* area = nullptr;
};

TEST_F(UILevelItemAreaTest, EntriesUpToTheStoredLevelAreUnlocked) {
  struct Case {
    int stored;  // -1: nothing stored
    const char* locks;
  };
  // Progress is the index of the highest open entry: 2 opens entries 0, 1 and 2 and locks entry 3.
  // Nothing stored counts as 0, and a value past the last entry opens them all.
  for (const Case c : {Case{-1, "-LLL"}, Case{0, "-LLL"}, Case{2, "---L"}, Case{3, "----"}, Case{9, "----"}}) {
    EXPECT_EQ(Locks(c.stored, 4, 4), c.locks) << "stored " << c.stored;
  }
}

TEST_F(UILevelItemAreaTest, AnImportedSongIsNeverLockedWhateverTheProgress) {
  EXPECT_EQ(Locks(-1, 6, 4, 2), "-LLL--");
  EXPECT_EQ(Locks(1, 3, 0, 3), "---") << "songs alone";
}

TEST_F(UILevelItemAreaTest, TheNewestUnlockedEntryIsALevelNotASong) {
  Locks(1, 6, 4, 2);
  // With progress 1, entries 0 and 1 are open levels and entries 4 and 5 are open songs, so the
  // answer is entry 1.
  EXPECT_EQ(area->NewestUnlocked(), area->levelItems[1].Get()) << "the open songs after it do not count";
  Locks(0, 2, 0, 2);
  EXPECT_EQ(area->NewestUnlocked(), area->levelItems[0].Get()) << "no level at all: the first entry";
}

TEST_F(UILevelItemAreaTest, EachEntryShowsTheLevelOfItsPlace) {
  // Five levels for three entries: the two left over are ignored.
  Locks(1, 3, 5);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(area->levelItems[i]->DanceData(), area->danceDataCategory->danceDatas[i]);
    EXPECT_EQ(area->levelItems[i]->textName->Text(), "Level " + std::to_string(i));
  }
}

TEST_F(UILevelItemAreaTest, EntriesBeyondTheLevelListAreLockedWithAnErrorLine) {
  // The capture has to exist before the page is built, because the error line is written during
  // its first step.
  LogCapture log;
  // Progress 9 would open every entry, so the lock on the third can only come from its missing
  // level.
  EXPECT_EQ(Locks(9, 3, 2), "--L");
  EXPECT_FALSE(area->levelItems[2]->DanceData());
  EXPECT_TRUE(log.Contains("3 entries but only 2 levels"));
}

}  // namespace
}  // namespace procession
