#include "dance/ui_dance_button.h"

#include <gtest/gtest.h>

#include "support/dance_trail_fixture.h"

namespace procession {
namespace {

using UIDanceButtonTest = testing::DanceTrailFixture;

TEST_F(UIDanceButtonTest, TintFollowsTheFirstMarkerOfItsSideInsideTheWindowAndStaysWithNone) {
  UIDanceButton& left = *area->buttonL;
  UIImage& fill = *left.fill;
  EXPECT_EQ(fill.FillAmount(), 0) << "emptied on the first frame";
  const Color untouched = fill.Color();
  UITrailBeat& first = Spawn(PosType::L);
  Run(0.0625);
  Spawn(PosType::R);  // the other side never tints this button
  UITrailBeat& second = Spawn(PosType::L);
  Run(0.875 - 0.0625);
  EXPECT_EQ(fill.Color(), untouched) << "nothing in the window yet";

  // The buttons update before the markers spawned later, so a step tints by the percent of the step before.
  Run(0.0625 + kStep);  // both left markers are in their windows; the first one spawned counts
  ASSERT_TRUE(first.InRange());
  ASSERT_TRUE(second.InRange());
  float seen = first.ButtonPercent();
  Run(kStep);
  EXPECT_EQ(fill.Color(), left.gradient.Evaluate(seen * 0.5f));

  Run(0.1875);  // the first has left, the second is still in
  ASSERT_FALSE(first.InRange());
  seen = second.ButtonPercent();
  Run(kStep);
  EXPECT_EQ(fill.Color(), left.gradient.Evaluate(seen * 0.5f));

  Run(0.0625);
  ASSERT_FALSE(second.InRange());
  const Color lastTint = fill.Color();
  EXPECT_GT(lastTint.r, 0.99f) << "the tint of the window's very end";
  Run(0.25);
  EXPECT_EQ(fill.Color(), lastTint) << "with no marker in the window the last tint stays";
}

// A hit marker stays in its window until the window ends; it must not go on tinting its button
// towards the late colour, and the marker behind it takes over.
TEST_F(UIDanceButtonTest, AHitMarkerNoLongerTintsAndTheNextUnhitOneTakesOver) {
  UIDanceButton& left = *area->buttonL;
  UIImage& fill = *left.fill;
  UITrailBeat& first = Spawn(PosType::L);
  Run(0.0625);
  UITrailBeat& second = Spawn(PosType::L);
  Run(0.875 + kStep);  // the first is at its window's centre, the second has just entered its own
  ASSERT_TRUE(first.InRange());
  ASSERT_TRUE(second.InRange());
  first.Hit();
  float seen = second.ButtonPercent();
  Run(kStep);
  ASSERT_TRUE(first.InRange()) << "the hit marker is still in its window";
  EXPECT_EQ(fill.Color(), left.gradient.Evaluate(seen * 0.5f)) << "the unhit marker behind it tints";
  second.Hit();
  const Color afterBoth = fill.Color();
  Run(0.0625);
  ASSERT_TRUE(first.InRange());
  ASSERT_TRUE(second.InRange());
  EXPECT_EQ(fill.Color(), afterBoth) << "with every marker in the window hit, the tint stays";
  EXPECT_LT(fill.Color().r, 0.99f) << "no late red after hits";
}

TEST_F(UIDanceButtonTest, BeatRestartsThePulseEvenWhileOneRuns) {
  UIDanceButton& button = *area->buttonL;
  SceneObject& o = button.Owner();
  button.Beat();
  Run(0.25);
  const float halfway = o.LocalScale().x;
  ASSERT_GT(halfway, 0.5f);
  ASSERT_LT(halfway, 1.0f);
  area->Beat();
  EXPECT_EQ(o.LocalScale().x, 0.5f) << "back to the Out value at once";
  EXPECT_EQ(area->buttonR->Owner().LocalScale().x, 0.5f) << "the area pulses both buttons";
  Run(0.5);
  EXPECT_EQ(o.LocalScale().x, 1.0f);
}

TEST_F(UIDanceButtonTest, IsInWritesTheStateOfBothOwnTweens) {
  UIDanceButton& button = *area->buttonR;
  for (bool value : {true, false}) {
    button.SetIsIn(value);
    EXPECT_EQ(button.IsIn(), value);
    EXPECT_EQ(button.GetComponent<TweenScale>()->State(), value);
    EXPECT_EQ(button.GetComponent<TweenAlpha>()->State(), value);
  }
}

}  // namespace
}  // namespace procession
