#include "dance/ui_tap_lesson.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/canvas/pointer.h"
#include "platform/core/engine.h"
#include "platform/core/input_event.h"
#include "platform/io/localisation.h"
#include "platform/io/settings.h"
#include "screens/game_action_map.h"

namespace procession {
namespace {

// For the keys, the lesson's words name the first keyboard key that taps, as bound now; the pad's
// button never.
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
    EXPECT_EQ(UITapLesson::Words(TapInput::Keys), c.words) << c.tap1 << " " << c.tap2;
  }

  // Right to left: the key's name goes in as written and the whole line is laid out once.
  Localisation loc;
  ASSERT_EQ(loc.LoadFolder(std::filesystem::path(PROCESSION_ASSET_DIR) / "localisation"), 3);
  ASSERT_TRUE(loc.SetLanguage("he"));
  Localisation::SetCurrent(&loc);
  Settings::SetInt("KeyTap1", ' ');
  EXPECT_EQ(UITapLesson::Words(TapInput::Keys),
            Localisation::ReorderRightToLeft("הקישו רווח בקצב כדי שהנושאים ימשיכו לרקוד"));
  Settings::SetInt("KeyTap1", 'k');
  EXPECT_EQ(UITapLesson::Words(TapInput::Keys),
            Localisation::ReorderRightToLeft("הקישו K בקצב כדי שהנושאים ימשיכו לרקוד"));
  Localisation::SetCurrent(nullptr);
  Settings::SetCurrent(nullptr);
}

// For a pad the words name its tap button as bound now, and for a touch screen no key at all.
TEST(UITapLessonTest, APadPlayerIsToldThePadsButtonAndATouchPlayerToTap) {
  SettingsStore store("");
  Settings::SetCurrent(&store);
  EXPECT_EQ(UITapLesson::Words(TapInput::Pad), "Tap Pad A on the beat to keep the bearers dancing");
  Settings::SetInt("PadTap", keys::kPadX);
  EXPECT_EQ(UITapLesson::Words(TapInput::Pad), "Tap Pad X on the beat to keep the bearers dancing");
  Settings::SetInt("KeyTap1", 'k');
  EXPECT_EQ(UITapLesson::Words(TapInput::Pad), "Tap Pad X on the beat to keep the bearers dancing")
      << "the keyboard's binding is not the pad's";
  EXPECT_EQ(UITapLesson::Words(TapInput::Touch), "Tap on the beat to keep the bearers dancing");

  Localisation loc;
  ASSERT_EQ(loc.LoadFolder(std::filesystem::path(PROCESSION_ASSET_DIR) / "localisation"), 3);
  ASSERT_TRUE(loc.SetLanguage("ar"));
  Localisation::SetCurrent(&loc);
  EXPECT_EQ(UITapLesson::Words(TapInput::Touch), loc.Translate(UITapLesson::kTouchTerm));
  EXPECT_NE(loc.Translate(UITapLesson::kTouchTerm), UITapLesson::kTouchTerm);
  EXPECT_EQ(UITapLesson::Words(TapInput::Pad),
            Localisation::ReorderRightToLeft("انقر يد التحكم X على الإيقاع ليواصل الحاملون الرقص"));
  Localisation::SetCurrent(nullptr);
  Settings::SetCurrent(nullptr);
}

// The input last used is that of the last press anywhere, seen while a lesson exists: a pad button
// makes it the pad's, a key or a mouse button the keys', a touch the touch screen's; a release or a
// move changes nothing. It outlives the lesson that saw it, as a scene loaded again would need.
TEST(UITapLessonTest, TheInputLastUsedFollowsEachPress) {
  struct Step {
    InputEvent::Kind kind;
    int key;
    int pointerId;
    TapInput input;
  };
  using K = InputEvent::Kind;
  const Step steps[] = {
      {K::KeyDown, 'f', 0, TapInput::Keys},
      {K::KeyDown, keys::kPadA, 0, TapInput::Pad},
      {K::KeyUp, keys::kSpace, 0, TapInput::Pad},
      {K::PointerMove, 0, 1, TapInput::Pad},
      {K::PointerDown, 0, kTouchPointerBase + 2, TapInput::Touch},
      {K::KeyDown, keys::kPadLeftShoulder, 0, TapInput::Pad},
      {K::PointerDown, 0, 1, TapInput::Keys},
      {K::PointerDown, 0, kTouchPointerBase, TapInput::Touch},
      {K::KeyDown, keys::kPadStart, 0, TapInput::Pad},
      {K::KeyDown, keys::kSpace, 0, TapInput::Keys},
  };
  Engine engine;
  {
    Engine::BuildScope build(engine);
    engine.CreateObject("Lesson").AddComponent<UITapLesson>();
  }
  for (const Step& step : steps) {
    InputEvent event;
    event.kind = step.kind;
    event.key = step.key;
    event.pointerId = step.pointerId;
    engine.PostInput(event);
    engine.Step();
    EXPECT_EQ(UITapLesson::LastInput(), step.input) << static_cast<int>(step.kind) << " " << step.key;
  }
  engine.Destroy(*engine.Roots().front());
  engine.Step();
  EXPECT_EQ(UITapLesson::LastInput(), TapInput::Keys);
  InputEvent pad;
  pad.kind = InputEvent::Kind::KeyDown;
  pad.key = keys::kPadA;
  engine.PostInput(pad);
  engine.Step();
  EXPECT_EQ(UITapLesson::LastInput(), TapInput::Keys) << "no lesson, no observer left behind";
}

}  // namespace
}  // namespace procession
