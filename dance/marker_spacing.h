#pragma once
// The authoring rule on where a level's markers may lie: two markers of one side more than half the
// game page's button window apart (trail time 1.6 s × (upper − lower) / 2 = 1.6 × 0.15 = 0.24 s). A
// press is judged on the first marker of its side inside its window, even one already hit, so a
// closer second marker would take its press on the first and be missed. The content tests, the
// importer's charting and procession-author validate all check a level with this one rule.
#include <string>
#include <vector>

#include "dance/dance_sheet_data.h"

namespace procession {

class MarkerSpacing {
 public:
  static constexpr double kMinSideGap = 0.24;  // seconds; a gap must be larger

  // One line per marker that lies kMinSideGap or less after the one before it on its side, and per
  // marker time that is not finite or comes before the previous one, each naming `origin` and the
  // beat's index. `times` and `sides` run in step; a shorter list limits the check.
  static std::vector<std::string> Problems(const std::vector<float>& times,
                                           const std::vector<DanceSheetData::PosType>& sides,
                                           const std::string& origin);
};

}  // namespace procession
