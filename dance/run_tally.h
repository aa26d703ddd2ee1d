#pragma once
// Contents: the judging modes (Classic, the default, and Precise) with the mode a run is judged in,
// and RunTally, the per-run record the result page's breakdown reads: presses by grade, strays,
// misses, both longest combos and every judged press's offset.
//
// Classic ranks by hits of counted beats and ignores presses that find no marker. Precise weighs
// each judged press by its grade, counts a press that finds no marker as a miss, and ranks by that
// accuracy; taps keep their energy role and stay out of it.
#include <optional>
#include <string>
#include <vector>

#include "dance/grade_config.h"

namespace procession {

enum class Judging : int { Classic = 0, Precise = 1 };

// The settings key of the judging mode: 0 Classic, 1 Precise.
inline constexpr const char* kJudgingKey = "Judging";

// The mode a run starts in: the command line's choice when one was made, else the settings store's
// "Judging"; a stored value other than 0 or 1 reads as Classic with one log line.
Judging CurrentJudging();
// The command line's choice for this process; nothing returns to the stored setting.
void SetJudgingOverride(std::optional<Judging> judging);
// "classic" or "precise" (any case); nothing for other text.
std::optional<Judging> ParseJudging(const std::string& text);

struct RunTally {
  struct Press {
    Grade grade = Grade::Perfect;
    float offset = 0;  // seconds from the marker's best moment, the centre of its window; late is positive
  };

  int counts[kGradeCount] = {};  // judged presses by grade; Miss counts the markers that passed unhit
  int strays = 0;                // LEFT/RIGHT presses that found no marker of their side to judge
  int maxMarkerCombo = 0;        // the longest run of marker hits
  int maxTapCombo = 0;           // the longest run of counted taps
  std::vector<Press> presses;    // every judged press, in order

  int Count(Grade grade) const { return counts[static_cast<int>(grade)]; }
  // Markers judged or missed.
  int Markers() const;
  // Precise accuracy in percent: (Perfect + 0.7 Good + 0.4 OK + 0.1 Pass) / (markers + strays);
  // 0 when there is nothing to divide by.
  float Accuracy() const;
  // The Precise rank of this tally: S from 95 %, A from 90, B from 80, C from 70, else D, each bound
  // reached exactly by the weighted points (no rounding of the percent); D when nothing was counted.
  const char* PreciseRank() const;
  // Mean and standard deviation of the judged presses' offsets in seconds; 0 without presses.
  float MeanOffset() const;
  float OffsetSpread() const;
};

}  // namespace procession
