/*
 * Checks a component that animates local Euler angles as plain numbers, axis by axis, with an
 * optional offset from the object's own angles. Results are read back from the object after whole
 * steps of 0.125 s.
 */
#include "tween/tween_rotation.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

// Compares with a small tolerance, since angles read back from an object may carry float rounding.
void ExpectAngles(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 2e-3f);
  EXPECT_NEAR(actual.y, expected.y, 2e-3f);
  EXPECT_NEAR(actual.z, expected.z, 2e-3f);
}

TEST(TweenRotation, AnglesMoveLinearlyNotAlongTheShortestArc) {
  Engine engine;
  SceneObject& o = engine.CreateObject("dial");
  auto& rotation = o.AddComponent<TweenRotation>();
  rotation.valueOut = {0, 0, 350};
  rotation.valueIn = {0, 0, 10};
  rotation.timeIn = 1;
  rotation.easeIn = Ease::Linear;
  rotation.startState = false;
  engine.Step(0.125);
  rotation.In();
  engine.Run(0.5, 0.125);
  // Halfway from 350 down to 10 is 180, and three quarters is 350 - 255 = 95. The short way
  // through 360 would be at 0 by now.
  ExpectAngles(o.LocalEulerAngles(), {0, 0, 180});
  engine.Run(0.25, 0.125);
  ExpectAngles(o.LocalEulerAngles(), {0, 0, 95});
  engine.Run(0.25, 0.125);
  ExpectAngles(o.LocalEulerAngles(), {0, 0, 10});
}

TEST(TweenRotation, RelativeAddsToTheOriginAnglesAndAxesOffKeepTheirAngle) {
  Engine engine;
  SceneObject& o = engine.CreateObject("dial");
  o.SetLocalEulerAngles({10, 0, 40});
  auto& rotation = o.AddComponent<TweenRotation>();
  rotation.relative = true;
  rotation.x = false;
  // The 80 is dropped because x is off, so x keeps its 10, while z becomes 40 + 5. The origin
  // still records all three angles.
  rotation.SetValue({80, 0, 5});
  ExpectAngles(rotation.OriginRot(), {10, 0, 40});
  ExpectAngles(o.LocalEulerAngles(), {10, 0, 45});
}

TEST(TweenRotation, EndsWithTheStartStateWhenAnInWasWrittenBeforeTheFirstFrame) {
  Engine engine;
  SceneObject& o = engine.CreateObject("dial");
  auto& rotation = o.AddComponent<TweenRotation>();
  rotation.valueIn = {0, 0, 90};
  rotation.timeIn = 0.25f;
  rotation.startState = false;
  // Starts the animation before the first frame applies the start state. That frame resets the
  // state to false but leaves the animation running, so the angle still arrives at 90.
  rotation.In();
  engine.Run(1, 0.125);
  EXPECT_FALSE(rotation.State()) << "the first frame's step overwrote it and nothing records it again";
  ExpectAngles(o.LocalEulerAngles(), {0, 0, 90});
}

}  // namespace
}  // namespace procession
