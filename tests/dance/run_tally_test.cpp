/*
 * Checks the arithmetic of a run's tally and the choice of judging mode. Accuracy and rank come
 * from grade counts and strays, while mean and spread come from the offsets of the judged presses.
 * The mode is looked up in the command-line override first and then in the current settings store.
 * Both are shared state, so the test puts them back before it ends.
 */
#include "dance/run_tally.h"

#include <gtest/gtest.h>

#include <string>

#include "dance/game_manager.h"
#include "platform/core/log.h"
#include "platform/io/settings.h"

namespace procession {
namespace {

RunTally Tally(int perfect, int good, int ok, int pass, int miss, int strays) {
  RunTally t;
  t.counts[static_cast<int>(Grade::Perfect)] = perfect;
  t.counts[static_cast<int>(Grade::Good)] = good;
  t.counts[static_cast<int>(Grade::OK)] = ok;
  t.counts[static_cast<int>(Grade::Pass)] = pass;
  t.counts[static_cast<int>(Grade::Miss)] = miss;
  t.strays = strays;
  return t;
}

TEST(RunTally, PreciseAccuracyWeighsGradesOverMarkersAndStraysAndRanksOnExactBounds) {
  struct Case {
    RunTally tally;
    const char* accuracy;  // as the hit text shows it
    const char* rank;
  };
  // The rows bear out weights of 1 for Perfect, 0.7 for Good, 0.4 for OK, 0.1 for Pass and 0 for
  // Miss, divided by markers plus strays. Ranks begin at 95 for S, 90 for A, 80 for B and 70 for
  // C, with each bound belonging to the higher rank.
  const Case cases[] = {
      {Tally(10, 0, 0, 0, 0, 0), "100.00", "S"},
      {Tally(19, 0, 0, 0, 0, 1), "95.00", "S"},  // a stray weighs as a miss; 95 exactly is S
      {Tally(18, 1, 0, 0, 1, 0), "93.50", "A"},  // (18 + 0.7) / 20
      {Tally(9, 0, 0, 0, 1, 0), "90.00", "A"},   // 90 exactly is A
      {Tally(0, 10, 0, 0, 0, 0), "70.00", "C"},  // all Good: 70 exactly, which 0.7 in binary misses
      {Tally(0, 9, 1, 0, 0, 0), "67.00", "D"},   // (6.3 + 0.4) / 10
      {Tally(4, 0, 0, 0, 0, 1), "80.00", "B"},   // 80 exactly is B
      {Tally(0, 0, 0, 10, 0, 0), "10.00", "D"},  // Pass only
      {Tally(0, 0, 0, 0, 0, 0), "0.00", "D"},    // nothing counted
      {Tally(59, 2, 0, 0, 0, 1), "97.42", "S"},  // (59 + 1.4) / 62 = 97.419...
      {Tally(37, 1, 0, 0, 1, 0), "96.67", "S"},  // (37 + 0.7) / 39 = 96.666...
      {Tally(0, 0, 0, 0, 4, 0), "0.00", "D"},    // every marker missed
  };
  for (const Case& c : cases) {
    const std::string shown = detail::FormatTwoDecimals(c.tally.Accuracy());
    EXPECT_EQ(shown, c.accuracy);
    EXPECT_STREQ(c.tally.PreciseRank(), c.rank) << shown;
  }
}

TEST(RunTally, MeanAndSpreadOfTheJudgedPressesOffsets) {
  RunTally t;
  // Without presses both figures are 0, not the result of a division by zero.
  EXPECT_EQ(t.MeanOffset(), 0);
  EXPECT_EQ(t.OffsetSpread(), 0);
  // The mean is 0.04 / 4 = 0.01. The squared distances from it add up to 0.002, and the root of
  // 0.002 / 4 is 0.02236.
  for (float offset : {-0.02f, 0.0f, 0.02f, 0.04f}) t.presses.push_back({Grade::Perfect, offset});
  EXPECT_NEAR(t.MeanOffset(), 0.01f, 1e-6f);
  EXPECT_NEAR(t.OffsetSpread(), 0.02236068f, 1e-6f);  // population deviation
}

TEST(Judging, CommandLineChoiceWinsOverTheSettingWhichReadsClassicWhenOutOfRange) {
  SettingsStore store("");
  Settings::SetCurrent(&store);
  EXPECT_EQ(CurrentJudging(), Judging::Classic) << "the default";
  store.SetInt(kJudgingKey, 1);
  EXPECT_EQ(CurrentJudging(), Judging::Precise);
  SetJudgingOverride(Judging::Classic);
  EXPECT_EQ(CurrentJudging(), Judging::Classic);
  // The override would hide the setting from the next check and outlast this test, so it is lifted
  // here.
  SetJudgingOverride(std::nullopt);
  store.SetInt(kJudgingKey, 2);
  int warnings = 0;
  const int sink = Log::AddSink([&](LogLevel level, std::string_view) { warnings += level == LogLevel::Warning; });
  EXPECT_EQ(CurrentJudging(), Judging::Classic);
  // The sink refers to the local counter, so it must be gone before that counter goes out of
  // scope.
  Log::RemoveSink(sink);
  EXPECT_EQ(warnings, 1);
  Settings::SetCurrent(nullptr);

  EXPECT_EQ(ParseJudging("Precise"), Judging::Precise);
  EXPECT_EQ(ParseJudging("classic"), Judging::Classic);
  EXPECT_EQ(ParseJudging("strict"), std::nullopt);
  EXPECT_EQ(ParseJudging(""), std::nullopt);
}

}  // namespace
}  // namespace procession
