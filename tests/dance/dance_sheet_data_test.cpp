#include "dance/dance_sheet_data.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace procession {
namespace {

using P = DanceSheetData::PosType;

std::string Sides(DanceSheetData& sheet, std::vector<int> indices) {
  std::string out;
  for (int i : indices) out += PosTypeName(sheet[i]);
  return out;
}

TEST(DanceSheetData, LookupsPastTheEndAlternateFromTheLastSideReturned) {
  struct Case {
    std::vector<P> beats;
    std::vector<int> indices;
    std::string sides;
  };
  const Case cases[] = {
      {{P::R, P::R}, {0, 1, 2, 3, 4}, "RRLRL"},
      {{}, {0, 1, 2}, "RLR"},                  // a fresh sheet starts from L
      {{P::R, P::R}, {2, 2, 0, 2}, "RLRL"},    // a lookup inside the sheet sets the side to go on from
      {{P::L, P::R, P::L}, {1, 0, 2}, "RLL"},  // inside the sheet: the authored sides
  };
  for (const Case& c : cases) {
    DanceSheetData sheet;
    for (P p : c.beats) sheet.beats.push_back({p});
    EXPECT_EQ(Sides(sheet, c.indices), c.sides);
  }
}

TEST(DanceSheetData, NegativeIndexLogsAndLeavesTheSideAlone) {
  Engine engine;
  LogCapture log;
  DanceSheetData sheet;
  sheet.beats = {{P::R}};
  EXPECT_EQ(sheet[0], P::R);
  EXPECT_EQ(sheet[-1], P::R);
  EXPECT_TRUE(log.Contains("out of range"));
  EXPECT_EQ(sheet[5], P::L) << "the alternation goes on from R";
}

}  // namespace
}  // namespace procession
