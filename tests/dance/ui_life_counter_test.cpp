/*
 * Checks that UILifeCounter writes each count to its label and restarts the icon's pulse only when
 * the new count is lower than the last.
 */
#include "dance/ui_life_counter.h"

#include <gtest/gtest.h>

#include <optional>

namespace procession {
namespace {

TEST(UILifeCounter, OnlyADropPulsesTheIcon) {
  Engine engine;
  std::optional<Engine::BuildScope> scope(engine);  // fields first, creation after
  SceneObject& root = engine.CreateObject("lives");
  auto& lives = root.AddComponent<UILifeCounter>();
  lives.text = &root.AddComponent<TextLabel>();
  SceneObject& iconObject = engine.CreateObject("icon", &root);
  auto& icon = iconObject.AddComponent<TweenScale>();
  icon.valueIn = {1, 1, 1};
  icon.valueOut = {0.5f, 0.5f, 1};
  icon.timeIn = 0.25f;
  icon.startState = true;
  lives.icon = &icon;
  scope.reset();
  const float settled = 1, pulsed = 0.5f;

  struct Step {
    int count;
    float iconScale;
  };
  // The 3 and the first 5 are rises and the second 5 is no change, so the icon stays at 1; 2 and 0
  // are drops. The 0.5 s run after each step lets the 0.25 s pulse finish, so one drop cannot pass
  // for the next.
  const Step steps[] = {{3, settled}, {2, pulsed}, {5, settled}, {5, settled}, {0, pulsed}};
  for (const Step& s : steps) {
    lives.SetCount(s.count);
    EXPECT_EQ(lives.Count(), s.count);
    EXPECT_EQ(lives.text->Text(), std::to_string(s.count));
    EXPECT_EQ(iconObject.LocalScale().x, s.iconScale) << s.count;
    engine.Run(0.5, 1.0 / 64);
  }
}

}  // namespace
}  // namespace procession
