#pragma once
// A beat sheet: the side, left or right, of each beat. Every user of one sheet shares it, and with
// it the side the last lookup returned, which past the end of the sheet the lookups alternate from.
#include <vector>

namespace procession {

class DanceSheetData {
 public:
  struct Beat {
    enum class PosType : int { L = 0, R = 1 };  // L: left trail and LEFT button; R: right and RIGHT
    PosType pos = PosType::L;
  };
  using PosType = Beat::PosType;

  std::vector<Beat> beats;  // in beat order
  // An imported song's sheet gives each beat its time (seconds of run time, ascending); a sheet made
  // from a score does not, its times come from the score. Empty, or one per beat.
  std::vector<float> times;

  // The side of the beat at `index`; past the end, the other side than the one returned last. A
  // negative index is out of range: it logs an error and returns the last side, unchanged.
  PosType operator[](int index);

 private:
  PosType lastBeatPos_ = PosType::L;  // lives in memory only: L whenever the sheet is loaded
};

const char* PosTypeName(DanceSheetData::PosType pos);  // "L" or "R"

}  // namespace procession
