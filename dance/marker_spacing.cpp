/*
 * Walks the markers once, in order, and reports the ones that break the spacing rule instead of
 * stopping at the first. It remembers the time of the last accepted beat and the last accepted
 * marker of each side, so one pass covers both checks.
 */
#include "dance/marker_spacing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace procession {

std::vector<std::string> MarkerSpacing::Problems(const std::vector<float>& times,
                                                 const std::vector<DanceSheetData::PosType>& sides,
                                                 const std::string& origin) {
  std::vector<std::string> problems;
  const size_t count = std::min(times.size(), sides.size());
  long last[2] = {-1, -1};
  double previous = -INFINITY;
  for (size_t i = 0; i < count; ++i) {
    const double t = times[i];
    char line[256];
    if (!std::isfinite(t) || t < previous) {
      problems.push_back(origin + ": field \"beats[" + std::to_string(i) + "].time\" should be a finite number of " +
                         "seconds, not before the beat before it");
      // A refused beat leaves previous and last alone, so the next beats are measured against
      // accepted ones.
      continue;
    }
    previous = t;
    const int side = static_cast<int>(sides[i]);
    if (last[side] >= 0) {
      const double gap = t - times[static_cast<size_t>(last[side])];
      // Beats at 1.0 and 1.2 s on one side are reported; on opposite sides they pass.
      if (gap <= kMinSideGap) {
        std::snprintf(line, sizeof line,
                      "lies %.3f s after beats[%ld] on side %s; two markers of one side must lie more than %.2f s "
                      "apart",
                      gap, last[side], PosTypeName(sides[i]), kMinSideGap);
        problems.push_back(origin + ": field \"beats[" + std::to_string(i) + "]\" " + line);
      }
    }
    last[side] = static_cast<long>(i);
  }
  return problems;
}

}  // namespace procession
