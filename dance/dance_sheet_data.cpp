/*
 * Answers a beat's side from the sheet and remembers it, so that lookups past the end can
 * alternate.
 */
#include "dance/dance_sheet_data.h"

#include <string>

#include "platform/core/engine.h"

namespace procession {

DanceSheetData::PosType DanceSheetData::operator[](int index) {
  if (index < 0) {
    Log::Error("Beat sheet: index " + std::to_string(index) + " is out of range");
    return lastBeatPos_;
  }
  // Past the end the index itself no longer matters: after an R, asking for the same index twice
  // gives L, then R.
  if (static_cast<size_t>(index) < beats.size())
    lastBeatPos_ = beats[static_cast<size_t>(index)].pos;
  else
    lastBeatPos_ = lastBeatPos_ == PosType::L ? PosType::R : PosType::L;
  return lastBeatPos_;
}

const char* PosTypeName(DanceSheetData::PosType pos) { return pos == DanceSheetData::PosType::L ? "L" : "R"; }

}  // namespace procession
