#include "dance/ui_tap_lesson.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/io/localisation.h"
#include "platform/io/settings.h"
#include "screens/game_action_map.h"

namespace procession {
namespace {

// The lesson's words name the first keyboard key that taps, as bound now; the pad's button never.
TEST(UITapLessonTest, TheWordsNameTheTapKeyAsBoundNow) {
  SettingsStore store("");
  Settings::SetCurrent(&store);
  struct Case {
    int tap1, tap2;
    const char* words;
  };
  const Case cases[] = {
      {' ', 0, "Tap Space on the beat to keep the bearers dancing"},
      {'k', 0, "Tap K on the beat to keep the bearers dancing"},
      {0, 'x', "Tap X on the beat to keep the bearers dancing"},
      {0, 0, "Tap none on the beat to keep the bearers dancing"},
  };
  for (const Case& c : cases) {
    Settings::SetInt("KeyTap1", c.tap1);
    Settings::SetInt("KeyTap2", c.tap2);
    EXPECT_EQ(UITapLesson::Words(), c.words) << c.tap1 << " " << c.tap2;
  }

  // Right to left: the key's name goes in as written and the whole line is laid out once.
  Localisation loc;
  ASSERT_EQ(loc.LoadFolder(std::filesystem::path(PROCESSION_ASSET_DIR) / "localisation"), 3);
  ASSERT_TRUE(loc.SetLanguage("he"));
  Localisation::SetCurrent(&loc);
  Settings::SetInt("KeyTap1", ' ');
  EXPECT_EQ(UITapLesson::Words(), Localisation::ReorderRightToLeft("הקישו רווח בקצב כדי שהנושאים ימשיכו לרקוד"));
  Settings::SetInt("KeyTap1", 'k');
  EXPECT_EQ(UITapLesson::Words(), Localisation::ReorderRightToLeft("הקישו K בקצב כדי שהנושאים ימשיכו לרקוד"));
  Localisation::SetCurrent(nullptr);
  Settings::SetCurrent(nullptr);
}

}  // namespace
}  // namespace procession
