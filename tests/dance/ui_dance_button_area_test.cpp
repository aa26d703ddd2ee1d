/*
 * Checks how the area sets up a new marker: its parent trail, target button, travel time, speed
 * and draw lead. The values are read from the area's trailBeats list, which grows by one with each
 * Spawn. Travel time and lead are set on the area before a spawn, and the marker takes them over
 * at that moment.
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
  // Changed between the two spawns: the left marker must keep the 1 s it started with, and only
  // the right one gets 2 s and so half the speed.
  area->SetTrailTime(2);
  Spawn(PosType::R);
  ASSERT_EQ(area->trailBeats.size(), 2u);
  struct Expected {
    LayoutRect* trail;
    UIDanceButton* button;
    float trailTime;
  };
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

// With a draw lead (the visual offset) a marker is drawn where it will be that much later: placed
// that far down its trail, coloured and sized by that trail percent, while it is judged where it is.
TEST_F(UIDanceButtonAreaTest, ADrawLeadDrawsNewMarkersAheadOfWhereTheyAreJudged) {
  for (const float lead : {0.25f, -0.125f}) {
    SCOPED_TRACE(lead);
    // With a travel time of 1 s, seconds and trail percent are the same number, so the lead can be
    // added to the percent directly.
    area->SetTrailTime(1);
    area->markerDrawLead = lead;
    Spawn(PosType::L);
    // Markers of the earlier pass are still in the list, so the newest is taken from its end.
    const UITrailBeat& beat = *area->trailBeats.back();
    EXPECT_EQ(beat.drawLead, lead);
    EXPECT_EQ(beat.GetComponent<LayoutRect>()->AnchoredPosition(), (Vec2{0, -kTrailHeight * lead}));
    Run(0.5);
    EXPECT_EQ(beat.trailPercent, 0.5f) << "judged where it is";
    EXPECT_FLOAT_EQ(beat.GetComponent<LayoutRect>()->AnchoredPosition().y, -kTrailHeight * (0.5f + lead));
    // A lead of 0.25 gives 0.75 and a scale of 0.875; a lead of -0.125 gives 0.375 and 0.6875.
    const float drawn = 0.5f + lead;
    EXPECT_FLOAT_EQ(beat.circle->Owner().LocalScale().x, 0.5f + drawn * 0.5f);
  }
}

}  // namespace
}  // namespace procession
