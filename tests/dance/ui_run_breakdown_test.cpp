/*
 * Fills a results panel from hand-made run tallies and checks its texts, the rank's look and the
 * strip of dots, one for each judged press. Show takes the tally and whether the run was won, and
 * writes everything in one go. A dot's horizontal place comes from the press offset, its row from
 * its position in the list and its colour from its grade. Calling Show again replaces the earlier
 * result.
 */
#include "dance/ui_run_breakdown.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/io/localisation.h"

namespace procession {
namespace {

class UIRunBreakdownTest : public ::testing::Test {
 protected:
  UIRunBreakdownTest() {
    // The translations differ from their terms, so a label that shows the bare term would fail.
    EXPECT_TRUE(
        loc.LoadText("en", R"({"terms": {"early": "too soon", "late": "too late", "on time": "spot on"}})", "en.json"));
    Localisation::SetCurrent(&loc);
    Engine::BuildScope scope(engine);
    SceneObject& root = engine.CreateObject("Breakdown");
    root.AddComponent<LayoutRect>();
    breakdown = &root.AddComponent<UIRunBreakdown>();
    auto label = [&](const char* name) { return &engine.CreateObject(name, &root).AddComponent<TextLabel>(); };
    for (auto& cell : breakdown->countTexts) cell = label("Count");
    breakdown->markerComboText = label("Marker combo");
    breakdown->tapComboText = label("Tap combo");
    breakdown->meanOffsetText = label("Mean");
    breakdown->meanSideText = label("Side");
    breakdown->spreadText = label("Spread");
    breakdown->reasonText = label("Reason");
    rank = label("Rank");
    // A look of its own for the rank, so that the tests can tell a kept or restored look from the
    // quiet one of a failed run.
    rank->SetColor({1, 0.8f, 0.3f, 1});
    rank->SetFontSize(280);
    rank->bold = true;
    breakdown->rankText = rank;
    SceneObject& strip = engine.CreateObject("Strip", &root);
    strip.AddComponent<LayoutRect>().SetSizeDelta({416, 76});
    breakdown->strip = strip.GetComponent<LayoutRect>();
    // 0.2 s maps to the 200 units that a dot's centre may move from the middle, so 0.001 s is one
    // unit.
    breakdown->stripRange = 0.2f;
    // The red channel encodes the grade's index, which lets a dot's colour tell its grade.
    for (int g = 0; g < kGradeCount; ++g) breakdown->gradeColors[g] = {0.1f * g, 0, 0, 1};
  }
  // Runs before the members are destroyed, so the global pointer is cleared while loc still
  // exists.
  ~UIRunBreakdownTest() override { Localisation::SetCurrent(nullptr); }

  // Leaves out children already marked for destruction, as the dots of an earlier showing may
  // still be attached.
  std::vector<Vec2> DotPlaces() const {
    std::vector<Vec2> places;
    for (const auto& child : breakdown->strip->Owner().Children())
      if (!child->IsDestroyPending()) places.push_back(child->GetComponent<LayoutRect>()->AnchoredPosition());
    return places;
  }

  Localisation loc;
  Engine engine;
  UIRunBreakdown* breakdown = nullptr;
  TextLabel* rank = nullptr;
};

TEST_F(UIRunBreakdownTest, ShowsTheTallysCountsCombosAndOffsetsAndADotPerJudgedPress) {
  RunTally t;
  t.counts[0] = 3, t.counts[1] = 1, t.counts[2] = 0, t.counts[3] = 2, t.counts[4] = 5;
  t.strays = 7;
  t.maxMarkerCombo = 4;
  t.maxTapCombo = 12;
  // Offsets 0, +0.1, -0.2 (the early end), +0.5 (past the late end), -0.0125, +0.03: mean +0.06958.
  for (auto [grade, offset] : {std::pair{Grade::Perfect, 0.f},
                               {Grade::Good, 0.1f},
                               {Grade::Pass, -0.2f},
                               {Grade::Pass, 0.5f},
                               {Grade::Perfect, -0.0125f},
                               {Grade::Perfect, 0.03f}})
    t.presses.push_back({grade, offset});
  breakdown->Show(t, true);
  std::vector<std::string> counts;
  for (const auto& cell : breakdown->countTexts) counts.push_back(cell->Text());
  // The five grade counts in order, then the strays in the last cell.
  EXPECT_EQ(counts, (std::vector<std::string>{"3", "1", "0", "2", "5", "7"}));
  EXPECT_EQ(breakdown->markerComboText->Text(), "4");
  EXPECT_EQ(breakdown->tapComboText->Text(), "12");
  // 0.4175 / 6 = 0.06958 s, rounded to 70 ms. The press at +0.5 counts in full here; limited to
  // 0.2 as on the strip, the mean would be only 20 ms.
  EXPECT_EQ(breakdown->meanOffsetText->Text(), "70");
  EXPECT_EQ(breakdown->meanSideText->Text(), "too late");
  EXPECT_EQ(breakdown->spreadText->Text(), std::to_string(detail::WholeMilliseconds(t.OffsetSpread())));
  EXPECT_FALSE(breakdown->reasonText->Owner().ActiveSelf()) << "a win needs no reason";
  EXPECT_EQ(rank->FontSize(), 280) << "a win keeps the rank's look";

  // Half the strip is 200 units for the dot centres; rows of 15 units, in turn.
  const std::vector<Vec2> places = DotPlaces();
  ASSERT_EQ(breakdown->DotCount(), 6);
  ASSERT_EQ(places.size(), 6u);
  // x is the offset times 1000, held within 200 either way, so +0.5 ends at 200. y climbs through
  // five rows from -30 to 30, and the sixth dot starts again at -30.
  const Vec2 expected[] = {{0, -30}, {100, -15}, {-200, 0}, {200, 15}, {-12.5f, 30}, {30, -30}};
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_NEAR(places[i].x, expected[i].x, 1e-3f) << i;
    EXPECT_NEAR(places[i].y, expected[i].y, 1e-3f) << i;
  }
  const auto& firstDot = breakdown->strip->Owner().Children().front();
  EXPECT_EQ(firstDot->GetComponent<UIImage>()->Color().r, 0) << "coloured by its grade";
  EXPECT_FLOAT_EQ(breakdown->strip->Owner().Children()[2]->GetComponent<UIImage>()->Color().r, 0.3f);
}

TEST_F(UIRunBreakdownTest, AFailedRunGivesItsReasonAndAQuietRankAndAMirroredStripRunsRightToLeft) {
  RunTally t;
  t.presses.push_back({Grade::Good, -0.1f});
  t.presses.push_back({Grade::Good, -0.002f});
  breakdown->mirrored = true;
  breakdown->Show(t, false);
  EXPECT_TRUE(breakdown->reasonText->Owner().ActiveSelf());
  EXPECT_EQ(rank->FontSize(), breakdown->quietFontSize);
  EXPECT_FALSE(rank->bold);
  EXPECT_EQ(rank->Color().r, breakdown->quietColor.r);
  // The mean of -0.1 and -0.002 is -0.051 s.
  EXPECT_EQ(breakdown->meanOffsetText->Text(), "51") << "no sign: the side word says it";
  EXPECT_EQ(breakdown->meanSideText->Text(), "too soon");
  // Unmirrored, -0.1 s would lie at -100.
  EXPECT_NEAR(DotPlaces().at(0).x, 100, 1e-3f) << "early lies on the right";

  // A second showing replaces the first: a win brings the rank's look back, the dots are new.
  t.presses = {{Grade::Perfect, 0.0004f}};
  // 0.0004 s is 0.4 ms, which rounds to zero and so counts as neither early nor late.
  breakdown->Show(t, true);
  engine.Step(0.01);
  EXPECT_EQ(rank->FontSize(), 280);
  EXPECT_TRUE(rank->bold);
  EXPECT_EQ(breakdown->meanSideText->Text(), "spot on") << "under half a millisecond";
  EXPECT_EQ(breakdown->DotCount(), 1);
  EXPECT_EQ(DotPlaces().size(), 1u);
}

}  // namespace
}  // namespace procession
