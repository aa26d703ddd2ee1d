/*
 * Checks the grade lookup: the first entry whose range holds the value wins, and Miss is the
 * answer when none does.
 */
#include "dance/grade_config.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

TEST(GradeConfig, CheckTakesTheFirstEntryWithTheBoundsExcluded) {
  GradeConfig table;
  // 0.8 sits on Perfect's bound, so it falls through to Good.
  table.infos = {{Grade::Perfect, {0.8f, 1.2f}}, {Grade::Good, {0.5f, 1.5f}}};
  const std::pair<float, Grade> cases[] = {
      {1.0f, Grade::Perfect}, {0.8f, Grade::Good}, {1.2f, Grade::Good},
      {0.6f, Grade::Good},    {1.5f, Grade::Miss}, {0.2f, Grade::Miss},
  };
  for (auto [percent, grade] : cases) EXPECT_EQ(table.Check(percent), grade) << percent;
}

TEST(GradeConfig, CheckOnAnEmptyTableIsMiss) { EXPECT_EQ(GradeConfig().Check(1), Grade::Miss); }

}  // namespace
}  // namespace procession
