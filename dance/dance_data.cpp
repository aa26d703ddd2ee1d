/*
 * Derives section ranges as running sums: lengths 2 and 3 become [0, 2) and [2, 5), dances and
 * cameras independently.
 */
#include "dance/dance_data.h"

namespace procession {

namespace {
template <class Section>
void Tile(std::vector<Section>& sections) {
  float start = 0;
  for (Section& s : sections) {
    s.timeRange = Vec2(start, start + s.time);
    start += s.time;
  }
}
}  // namespace

void DanceData::UpdateSectionRange() {
  Tile(danceSections);
  Tile(cameraSections);
}

}  // namespace procession
