#include "dance/marker_spacing.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

using PosType = DanceSheetData::PosType;
constexpr PosType L = PosType::L;
constexpr PosType R = PosType::R;

TEST(MarkerSpacingTest, TwoMarkersOfOneSideMustLieMoreThanHalfTheButtonWindowApart) {
  struct Case {
    std::vector<float> times;
    std::vector<PosType> sides;
    std::vector<std::string> expected;  // the start of each problem after the origin
  };
  const Case cases[] = {
      // Alternating eighths at 144 BPM: each side a beat apart.
      {{4.0f, 4.2083f, 4.4167f, 4.625f}, {L, R, L, R}, {}},
      // The same side on consecutive eighths at 144 BPM: 0.208 s is too close.
      {{4.0f, 4.2083f}, {L, L}, {"field \"beats[1]\" lies 0.208 s after beats[0] on side L"}},
      // Exactly the gap is too close; a closer marker of the other side in between does not hide it.
      {{4.0f, 4.1f, 4.24f}, {R, L, R}, {"field \"beats[2]\" lies 0.240 s after beats[0] on side R"}},
      {{4.0f, 4.25f, 4.5f}, {R, R, R}, {}},
      // Times that run backwards or are not finite are reported, and do not count as a marker.
      {{4.0f, 3.0f, 4.5f}, {L, R, L}, {"field \"beats[1].time\" should be a finite number of seconds"}},
      {{}, {}, {}},
  };
  for (const Case& c : cases) {
    const auto problems = MarkerSpacing::Problems(c.times, c.sides, "sheet.json");
    ASSERT_EQ(problems.size(), c.expected.size()) << (problems.empty() ? "" : problems[0]);
    for (size_t i = 0; i < problems.size(); ++i)
      EXPECT_EQ(problems[i].rfind("sheet.json: " + c.expected[i], 0), 0u) << problems[i];
  }
}

}  // namespace
}  // namespace procession
