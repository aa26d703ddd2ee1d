/*
 * Checks what a marker is given when it is spawned: its parent trail, target button, side, travel
 * time and speed, with the start at the top of the trail.
 */
#include "dance/ui_dance_button_area.h"

#include <gtest/gtest.h>

#include "support/dance_trail_fixture.h"

namespace procession {
namespace {

using UIDanceButtonAreaTest = testing::DanceTrailFixture;

TEST_F(UIDanceButtonAreaTest, SpawnsOnTheTrailOfItsSideWithTheTravelTimeOfTheMoment) {
  EXPECT_EQ(area->trailHeight, kTrailHeight) << "taken from the left trail on the first frame";
  Spawn(PosType::L);
  // Changed between the two spawns, so the checks also show that the first marker keeps its travel
  // time of 1 while the second gets 2, and with it half the speed.
  area->SetTrailTime(2);
  Spawn(PosType::R);
  ASSERT_EQ(area->trailBeats.size(), 2u);
  struct Expected {
    LayoutRect* trail;
    UIDanceButton* button;
    float trailTime;
  };
  // In spawn order, left then right, since the loop pairs these by index with trailBeats.
  const Expected expected[] = {{area->trailL.Get(), area->buttonL.Get(), 1},
                               {area->trailR.Get(), area->buttonR.Get(), 2}};
  for (size_t i = 0; i < 2; ++i) {
    const UITrailBeat& beat = *area->trailBeats[i];
    EXPECT_EQ(beat.Owner().Parent(), &expected[i].trail->Owner());
    EXPECT_EQ(beat.targetButton.Get(), expected[i].button);
    EXPECT_EQ(beat.pos, i == 0 ? PosType::L : PosType::R);
    EXPECT_EQ(beat.trailTime, expected[i].trailTime);
    EXPECT_EQ(beat.speed, kTrailHeight / expected[i].trailTime);
    EXPECT_EQ(beat.GetComponent<LayoutRect>()->AnchoredPosition(), (Vec2{0, 0}));
    EXPECT_EQ(beat.trailPercent, 0);
    EXPECT_NE(beat.circle.Get(), area->trailBeats[1 - i]->circle.Get()) << "each marker has its own circle";
  }
}

}  // namespace
}  // namespace procession
