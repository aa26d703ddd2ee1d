/*
 * Maps a grade to its name, and a button percent to the first grade entry that holds it.
 */
#include "dance/grade_config.h"

namespace procession {

const char* GradeName(Grade grade) {
  switch (grade) {
    case Grade::Perfect: return "Perfect";
    case Grade::Good: return "Good";
    case Grade::OK: return "OK";
    case Grade::Pass: return "Pass";
    case Grade::Miss: return "Miss";
  }
  // Reached only by a value cast from outside the five enumerators.
  return "Miss";
}

Grade GradeConfig::Check(float percent) const {
  for (const Info& info : infos)
    if (info.range.x < percent && percent < info.range.y) return info.grade;
  return Grade::Miss;
}

}  // namespace procession
