/*
 * Checks that UpdateSectionRange lays sections end to end from zero, each range starting where the
 * one before it ends.
 */
#include "dance/dance_data.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

std::vector<Vec2> DanceRanges(const DanceData& d) {
  std::vector<Vec2> out;
  for (const auto& s : d.danceSections) out.push_back(s.timeRange);
  return out;
}

TEST(DanceData, UpdateSectionRangeTilesEachListFromZero) {
  struct Case {
    std::vector<float> lengths;
    std::vector<Vec2> ranges;
  };
  // Lengths 4, 2, 6 have the running sums 4, 6, 12, which are the ends of the ranges.
  const Case cases[] = {
      {{4, 2, 6}, {{0, 4}, {4, 6}, {6, 12}}},
      {{5}, {{0, 5}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    DanceData data;
    // The stale range (9, 9) shows that old values are overwritten.
    for (float t : c.lengths) data.danceSections.push_back({.dance = 1, .time = t, .speed = 1, .timeRange = {9, 9}});
    data.UpdateSectionRange();
    EXPECT_EQ(DanceRanges(data), c.ranges);
  }
}

TEST(DanceData, UpdateSectionRangeTreatsCameraSectionsOnTheirOwn) {
  DanceData data;
  data.danceSections = {{.time = 1}, {.time = 1}};
  // Dances end at 2, yet the cameras start from 0 again.
  data.cameraSections = {{.name = "F", .time = 3}, {.name = "Wide", .time = 0.5f}};
  data.UpdateSectionRange();
  EXPECT_EQ(data.danceSections[1].timeRange, Vec2(1, 2));
  EXPECT_EQ(data.cameraSections[0].timeRange, Vec2(0, 3));
  EXPECT_EQ(data.cameraSections[1].timeRange, Vec2(3, 3.5f));
}

}  // namespace
}  // namespace procession
