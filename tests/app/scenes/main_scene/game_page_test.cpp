// The game page as the player sees it during a run of "SC Main".
#include <gtest/gtest.h>

#include "app/scenes/main_scene/main_scene_parts.h"
#include "dance/ui_energe_bar.h"
#include "dance/ui_life_counter.h"
#include "platform/canvas/pointer.h"
#include "platform/core/input_event.h"
#include "screens/ui_pause_overlay.h"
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

}  // namespace
}  // namespace procession
