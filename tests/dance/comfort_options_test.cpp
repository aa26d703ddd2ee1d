/*
 * Checks that comfort options follow the integers written to the current settings store, and that
 * an out-of-range value reads as 0 with one logged warning. Each test makes a local store current,
 * writes through Settings, reads back through ComfortOptions, and clears the current store before
 * the local one is destroyed.
 */
#include "dance/comfort_options.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/io/settings.h"

namespace procession {
namespace {

TEST(ComfortOptions, ReadsZeroOrOneAndABadValueAsZeroWithOneWarning) {
  SettingsStore store("");
  Settings::SetCurrent(&store);
  EXPECT_FALSE(ComfortOptions::ReduceFlashing()) << "off by default";
  Settings::SetInt(ComfortOptions::kReduceFlashingKey, 1);
  EXPECT_TRUE(ComfortOptions::ReduceFlashing());
  LogCapture log;
  Settings::SetInt(ComfortOptions::kReduceFlashingKey, 7);
  // The value before 7 was 1, so false here shows a fall back to 0, not to the earlier setting.
  // The second read must not log again.
  EXPECT_FALSE(ComfortOptions::ReduceFlashing());
  EXPECT_FALSE(ComfortOptions::ReduceFlashing());
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains("'ReduceFlashing' is 7, expected 0 or 1; using 0"));
  Settings::SetCurrent(nullptr);
}

// Each option's range, a bad value of each read as 0 with one warning naming it and the range.
TEST(ComfortOptions, MarkerStyleReadsZeroToTwoAndReduceMotionZeroOrOne) {
  SettingsStore store("");
  Settings::SetCurrent(&store);
  EXPECT_EQ(ComfortOptions::MarkerStyle(), 0) << "today's colours by default";
  EXPECT_FALSE(ComfortOptions::ReduceMotion());
  for (int style : {1, 2, 0}) {
    Settings::SetInt(ComfortOptions::kMarkerStyleKey, style);
    EXPECT_EQ(ComfortOptions::MarkerStyle(), style);
  }
  Settings::SetInt(ComfortOptions::kReduceMotionKey, 1);
  EXPECT_TRUE(ComfortOptions::ReduceMotion());
  LogCapture log;
  Settings::SetInt(ComfortOptions::kMarkerStyleKey, 3);
  Settings::SetInt(ComfortOptions::kReduceMotionKey, -1);
  EXPECT_EQ(ComfortOptions::MarkerStyle(), 0);
  EXPECT_EQ(ComfortOptions::MarkerStyle(), 0);
  EXPECT_FALSE(ComfortOptions::ReduceMotion());
  // Three bad reads give two warnings: the repeated MarkerStyle read adds none, and ReduceMotion
  // warns separately.
  EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
  EXPECT_TRUE(log.Contains("'MarkerStyle' is 3, expected 0 to 2; using 0"));
  EXPECT_TRUE(log.Contains("'ReduceMotion' is -1, expected 0 or 1; using 0"));
  Settings::SetCurrent(nullptr);
}

}  // namespace
}  // namespace procession
