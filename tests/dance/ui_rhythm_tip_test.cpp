/*
 * Checks that UIRhythmTip pulses its scale between 1 and 1.2 once a second for 4 s, then
 * deactivates its own object.
 */
#include "dance/ui_rhythm_tip.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

TEST(UIRhythmTip, PulsesFourTimesThenDeactivatesAndAgainOnEachEnable) {
  Engine engine;
  SceneObject& tip = engine.CreateObject("tip");
  tip.SetLocalScale({1, 1, 1});
  tip.AddComponent<UIRhythmTip>();
  // The second pass begins with the SetActive(true) below and must find the scale back at 1, or
  // its peak would miss 1.2.
  for (int enabling = 0; enabling < 2; ++enabling) {
    engine.Run(0.5, 1.0 / 64);
    EXPECT_NEAR(tip.LocalScale().x, 1.2f, 1e-5f) << "the first leg grows";
    engine.Run(0.5, 1.0 / 64);
    EXPECT_NEAR(tip.LocalScale().x, 1.0f, 1e-5f) << "and the second shrinks back";
    engine.Run(2.9, 1.0 / 64);
    EXPECT_TRUE(tip.ActiveSelf()) << "still pulsing before 4 s";
    engine.Run(0.2, 1.0 / 64);
    EXPECT_FALSE(tip.ActiveSelf());
    EXPECT_EQ(tip.LocalScale(), Vec3(1, 1, 1)) << "it ends at the scale it had";
    tip.SetActive(true);
  }
}

}  // namespace
}  // namespace procession
