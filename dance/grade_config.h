#pragma once
// The grade table: which grade a press earns by the beat marker's button percent (0 at the start of
// its window, 1 at its centre, towards 2 at its end).
#include <vector>

#include "platform/core/math.h"

namespace procession {

enum class Grade : int { Perfect = 0, Good = 1, OK = 2, Pass = 3, Miss = 4 };
inline constexpr int kGradeCount = 5;

const char* GradeName(Grade grade);  // "Perfect", "Good", "OK", "Pass", "Miss"

class GradeConfig {
 public:
  struct Info {
    Grade grade = Grade::Perfect;
    Vec2 range;  // lower and upper bound of the button percent
  };

  std::vector<Info> infos;

  // The grade of the first entry with range.x < percent < range.y (bounds excluded); Miss when none.
  Grade Check(float percent) const;
};

}  // namespace procession
