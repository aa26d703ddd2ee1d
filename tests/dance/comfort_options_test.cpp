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
  EXPECT_FALSE(ComfortOptions::ReduceFlashing());
  EXPECT_FALSE(ComfortOptions::ReduceFlashing());
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains("'ReduceFlashing' is 7, expected 0 or 1; using 0"));
  Settings::SetCurrent(nullptr);
}

}  // namespace
}  // namespace procession
