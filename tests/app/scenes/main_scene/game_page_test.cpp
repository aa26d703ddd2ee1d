// The game page as the player sees it during a run of "SC Main".
#include <gtest/gtest.h>

#include <algorithm>

#include "app/scenes/main_scene/main_scene_parts.h"
#include "dance/ui_energe_bar.h"
#include "dance/ui_life_counter.h"
#include "dance/ui_tap_lesson.h"
#include "platform/canvas/pointer.h"
#include "platform/core/input_event.h"
#include "platform/io/settings.h"
#include "screens/ui_pause_overlay.h"
#include "support/input_steps.h"
#include "support/scene_fixture.h"
#include "tween/tween_scale.h"

namespace procession {
namespace {

using MainSceneGamePage = testing::SceneFixture;

TEST_F(MainSceneGamePage, LivesFollowTheEnergyBarsThirdsPulseWhenOneIsLostAndEscapePausesTheRun) {
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  SceneObject* canvas = Canvas();
  ASSERT_NE(canvas, nullptr);
  engine.Run(1.0);
  Click("Page Menu/Play");
  engine.Run(1.0);
  Click("Page Level/" + main_scene::EntryName(0));
  engine.Run(0.5);

  SceneObject* lives = canvas->FindChild("Page Game/Lives");
  ASSERT_NE(lives, nullptr);
  UILifeCounter& counter = *lives->GetComponent<UILifeCounter>();
  UIEnergeBar& bar = *canvas->FindChild("Page Game/Energy")->GetComponent<UIEnergeBar>();
  bar.AddEnerge(0.9f - bar.Energe());  // the last third
  engine.Step();
  EXPECT_EQ(counter.Count(), 3);
  EXPECT_EQ(counter.text->Text(), "3");
  engine.Run(0.5);                      // the drop of the run's start has stopped pulsing
  bar.AddEnerge(0.25f - bar.Energe());  // down into the first third
  engine.Step();
  engine.Step();
  EXPECT_EQ(counter.Count(), 1);
  EXPECT_EQ(counter.text->Text(), "1");
  EXPECT_GT(lives->FindChild("Icon")->LocalScale().x, 1.2f) << "the icon pulses";
  engine.Run(0.5);
  EXPECT_NEAR(lives->FindChild("Icon")->LocalScale().x, 1, 1e-3) << "and settles";

  InputEvent escape;
  escape.kind = InputEvent::Kind::KeyDown;
  escape.key = keys::kEscape;
  escape.time = engine.RealNow();
  engine.PostInput(escape);
  engine.Step();
  EXPECT_TRUE(UIPauseOverlay::Holding());
  EXPECT_EQ(engine.TimeScale(), 0);
}

// A new player's first run of the first level teaches the tap: the lesson's ring pulses on the beat
// through the intro and stays until four taps have fallen in the tap windows, a tap between them
// not counting; then the settings remember it and no later run shows it. Other levels never do.
TEST_F(MainSceneGamePage, TheFirstRunOfTheFirstLevelTeachesTheTapUntilFourTapsOnTheBeat) {
  auto startLevel = [&](int entry) {
    ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
    engine.Run(1.0);
    Click("Page Menu/Play");
    engine.Run(1.0);
    Click("Page Level/" + main_scene::EntryName(entry));
    engine.Run(0.5);
  };
  auto lessonOf = [&]() -> UITapLesson& {
    return *Canvas()->FindChild("Page Game/Tap Area/Tap Lesson")->GetComponent<UITapLesson>();
  };
  startLevel(0);
  UITapLesson& lesson = lessonOf();
  ASSERT_TRUE(lesson.Showing());
  EXPECT_TRUE(lesson.ring->ActiveSelf());
  EXPECT_EQ(lesson.text->Text(), "Tap Space on the beat to keep the bearers dancing");
  float low = 9, high = 0;
  for (int i = 0; i < 1500; ++i) {  // more than a beat of the first level
    engine.Step();
    low = std::min(low, lesson.ring->LocalScale().x);
    high = std::max(high, lesson.ring->LocalScale().x);
  }
  EXPECT_GT(high, 1.2f) << "the ring swells on the beat";
  EXPECT_LT(low, 1.05f) << "and is back at rest before the next";

  UIClickCircleArea& area = *lesson.tapArea;
  auto waitFor = [&](bool inWindow) {
    for (int i = 0;
         i < 2000 && !(area.IsActiveAndEnabled() && area.IsComboTime() == inWindow && !area.IsTouchWithClip()); ++i)
      engine.Step();
  };
  waitFor(false);
  testing::PressKey(engine, keys::kSpace);  // between two windows: not in time
  for (int tap = 1; tap <= UITapLesson::kTapsToLearn; ++tap) {
    EXPECT_TRUE(lesson.Showing()) << "before tap " << tap;
    waitFor(true);
    testing::PressKey(engine, keys::kSpace);
    engine.Step();
  }
  EXPECT_FALSE(lesson.Showing());
  EXPECT_FALSE(lesson.ring->ActiveSelf());
  EXPECT_EQ(Settings::GetInt(UITapLesson::kTaughtKey, 0), 1);

  startLevel(0);
  EXPECT_FALSE(lessonOf().Showing()) << "learned once, never shown again";
  Settings::SetInt(UITapLesson::kTaughtKey, 0);
  Settings::SetInt(GameManager::kLevelKey, 1);
  startLevel(1);
  EXPECT_FALSE(lessonOf().Showing()) << "the second level teaches nothing";
}

}  // namespace
}  // namespace procession
