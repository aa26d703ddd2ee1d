/*
 * Follows single markers from spawn to destruction and checks the window, the hit, the miss and
 * the drawing at set moments. Everything hangs on the trail percent, the time since the spawn
 * divided by the travel time. It decides when the window is open, when an unhit marker is missed,
 * how the circle is coloured and sized, and when an unhit marker's visual goes. Hit takes a marker
 * out of the miss path and starts a destruction of its own.
 */
#include "dance/ui_trail_beat.h"

#include <gtest/gtest.h>

#include "support/dance_trail_fixture.h"

namespace procession {
namespace {

using UITrailBeatTest = testing::DanceTrailFixture;

// With a travel time of 2 s the window (0.875, 1.125) spans 1.75 s to 2.25 s after the spawn.
TEST_F(UITrailBeatTest, WindowMissAndDestructionFollowTheTrailPercent) {
  area->SetTrailTime(2);
  UITrailBeat& beat = Spawn(PosType::L);
  // The record outlives the marker's scene object, so the checks after the destruction go through
  // it.
  const Record<UITrailBeat> record = area->trailBeats.back();
  struct Moment {
    double at;  // seconds since the spawn
    bool inRange;
    float buttonPercent;
    bool missed;
  };
  // clang-format off
  const Moment moments[] = {
      {1.75,         false, 0,    false},  // a bound is outside the window
      {1.75 + kStep, true,  1.0f / 256, false},
      {2.0,          true,  1,    false},  // best placed: the centre
      {2.125,        true,  1.5f, false},
      {2.25,         false, 0,    false},  // the upper bound: not yet missed
      {2.25 + kStep, false, 0,    true},
  };
  // clang-format on
  double now = 0;
  for (const Moment& m : moments) {
    // Run takes a duration, so only the time since the previous moment is passed.
    Run(m.at - now);
    now = m.at;
    EXPECT_FLOAT_EQ(beat.trailPercent, static_cast<float>(m.at / 2)) << m.at;
    EXPECT_EQ(beat.InRange(), m.inRange) << m.at;
    // Inside the window this is (percent - 0.875) / 0.125: at 2.125 s the percent is 1.0625, which
    // gives 1.5. Outside it is 0.
    EXPECT_FLOAT_EQ(beat.ButtonPercent(), m.buttonPercent) << m.at;
    EXPECT_EQ(beat.Missed(), m.missed) << m.at;
  }
  EXPECT_EQ(game->BeatsMiss, 1);
  EXPECT_EQ(grade->textGrade->Text(), "MISS");
  EXPECT_FLOAT_EQ(beat.Owner().LocalPosition().y, -kTrailHeight * (2.25f + kStep) / 2) << "a missed marker moves on";

  // The limit is exclusive: at 4 s the percent is exactly 2 and the object is still there, and one
  // step more removes it.
  Run(4.0 - now);  // trail percent exactly 2: the visual stays
  ASSERT_NE(record->GetSceneObject(), nullptr);
  Run(kStep);
  EXPECT_EQ(record->GetSceneObject(), nullptr) << "destroyed once the percent passes 2";
  EXPECT_EQ(game->BeatsMiss, 1) << "declared missed once";
  const float last = record->trailPercent;
  Run(0.5);
  EXPECT_EQ(record->trailPercent, last) << "a record without its visual keeps its last values";
  // Destroying the visual does not take the record out of the area's list.
  EXPECT_EQ(area->trailBeats.size(), 1u);
}

TEST_F(UITrailBeatTest, HitCountsOnceStopsTheMarkerAndDestroysItsVisualASecondLater) {
  area->SetTrailTime(2);
  UITrailBeat& beat = Spawn(PosType::R);
  const Record<UITrailBeat> record = area->trailBeats.back();
  SceneObject& visual = beat.Owner();
  // Half of the 2 s travel on each side of the button would be wrong to assume: this is the full
  // travel, percent 1, the centre of the window.
  Run(2.0);
  beat.Hit();
  ParticleSystem& spark = *beat.spark;
  EXPECT_EQ(spark.ParticleCount(), 10u);
  EXPECT_FALSE(visual.GetComponent<TweenAlpha>()->State()) << "fading out";
  EXPECT_TRUE(visual.GetComponent<TweenScale>()->State()) << "popping in";
  beat.Hit();
  EXPECT_EQ(spark.ParticleCount(), 10u) << "no second sparks";
  EXPECT_EQ(game->BeatsHit, 1);
  EXPECT_EQ(game->CurrentCombo, 1);

  const float y = visual.LocalPosition().y;
  // Brings the time to 2.5 s and the percent to 1.25, past the upper bound of 1.125, where an
  // unhit marker would have been declared missed.
  Run(0.5);
  EXPECT_EQ(visual.LocalPosition().y, y) << "a hit marker stops";
  EXPECT_FLOAT_EQ(beat.trailPercent, 1.25f) << "its timer goes on";
  EXPECT_EQ(beat.circle->GetComponent<UIImage>()->Color(), beat.gradient.Evaluate(1.25f));
  EXPECT_FLOAT_EQ(beat.circle->Owner().LocalScale().x, beat.sizeCurve.Evaluate(1.25f));
  EXPECT_FALSE(beat.Missed()) << "a hit marker is never missed";
  EXPECT_EQ(game->BeatsMiss, 0);

  // Together with the half second above this stops one step short of a second after the hit, so
  // the next step pins the moment of destruction.
  Run(0.5 - kStep);
  ASSERT_NE(record->GetSceneObject(), nullptr);
  Run(kStep);
  EXPECT_EQ(record->GetSceneObject(), nullptr) << "gone one second after the hit";
  EXPECT_TRUE(record->Hitted());
  EXPECT_EQ(game->BeatsHit, 1) << "the delayed destruction is not a second count";
}

// Past its window an unhit marker turns grey and fades out over missFade trail percent; a hit one
// keeps its colour by trail percent.
TEST_F(UITrailBeatTest, AMissedMarkerTurnsGreyAndFadesAsItPassesTheButton) {
  // With a travel time of 1 s the moments below are trail percents as well.
  area->SetTrailTime(1);
  UITrailBeat& missed = Spawn(PosType::L);
  UITrailBeat& hit = Spawn(PosType::R);
  const UIImage& circle = *missed.circle->GetComponent<UIImage>();
  Run(1.0);
  hit.Hit();
  EXPECT_EQ(circle.Color(), missed.gradient.Evaluate(1.0f)) << "coloured by its travel in the window";
  struct Moment {
    double at;
    float alpha;
  };
  // The fade starts at the window's end, 1.125, and takes 0.25: at 1.25 half of it has passed, at
  // 1.3125 three quarters, and from 1.375 on the alpha stays at 0.
  const Moment moments[] = {{1.25, 0.5f}, {1.3125, 0.25f}, {1.375, 0}, {1.5, 0}};
  double now = 1.0;
  for (const Moment& m : moments) {
    Run(m.at - now);
    now = m.at;
    ASSERT_TRUE(missed.Missed());
    EXPECT_EQ(circle.Color().r, missed.missColor.r) << m.at;
    EXPECT_EQ(circle.Color().b, missed.missColor.b) << m.at;
    EXPECT_FLOAT_EQ(circle.Color().a, m.alpha) << m.at;
  }
  // Read 0.5 s after the hit, while the hit marker's visual still exists; it goes a full second
  // after the hit.
  EXPECT_EQ(hit.circle->GetComponent<UIImage>()->Color(), hit.gradient.Evaluate(hit.trailPercent)) << "no grey";
}

TEST_F(UITrailBeatTest, TravelsOneTrailHeightInItsTravelTimeFollowingColourAndSize) {
  UITrailBeat& beat = Spawn(PosType::L);
  Run(0.5);
  // No travel time is set here, so the fixture's 1 s applies and half a second covers half the
  // trail, downwards.
  EXPECT_FLOAT_EQ(beat.Owner().LocalPosition().y, -kTrailHeight / 2);
  EXPECT_EQ(beat.Owner().LocalPosition().x, 0);
  EXPECT_EQ(beat.circle->GetComponent<UIImage>()->Color(), beat.gradient.Evaluate(0.5f));
  EXPECT_FLOAT_EQ(beat.circle->Owner().LocalScale().y, beat.sizeCurve.Evaluate(0.5f));
  Run(0.5);
  EXPECT_FLOAT_EQ(beat.Owner().LocalPosition().y, -kTrailHeight);
}

}  // namespace
}  // namespace procession
