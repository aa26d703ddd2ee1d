/*
 * Chooses the judging mode for a run and turns a tally of presses into an accuracy, a rank and
 * timing statistics. The mode comes from a process-wide override when one is set, and otherwise
 * from the settings store. Accuracy() and PreciseRank() share Points() and the same divisor,
 * markers plus strays, so the percent and the letter rest on the same numbers.
 */
#include "dance/run_tally.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/io/settings.h"

namespace procession {

namespace {

std::optional<Judging>& Override() {
  static std::optional<Judging> judging;
  return judging;
}

// Weights of Perfect, Good, OK and Pass in tenths, so the rank bounds compare whole numbers.
constexpr int kTenths[] = {10, 7, 4, 1};

// Misses add no points here but still count in Markers(), which is how they lower the accuracy.
long long Points(const RunTally& t) {
  long long points = 0;
  for (int g = 0; g < 4; ++g) points += static_cast<long long>(kTenths[g]) * t.counts[g];
  return points;
}

}  // namespace

Judging CurrentJudging() {
  if (Override()) return *Override();
  const int stored = Settings::GetInt(kJudgingKey, 0);
  if (stored == 0 || stored == 1) return static_cast<Judging>(stored);
  Log::Warning(std::string("settings: '") + kJudgingKey + "' is " + std::to_string(stored) +
               ", expected 0 (Classic) or 1 (Precise); using 0");
  return Judging::Classic;
}

// An empty optional clears the override, and CurrentJudging() reads the settings again.
void SetJudgingOverride(std::optional<Judging> judging) { Override() = judging; }

std::optional<Judging> ParseJudging(const std::string& text) {
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "classic") return Judging::Classic;
  if (lower == "precise") return Judging::Precise;
  return std::nullopt;
}

int RunTally::Markers() const {
  int markers = 0;
  for (int count : counts) markers += count;
  return markers;
}

float RunTally::Accuracy() const {
  const long long total = static_cast<long long>(Markers()) + strays;
  if (total < 1) return 0;
  return static_cast<float>(static_cast<double>(Points(*this)) * 10.0 / static_cast<double>(total));
}

const char* RunTally::PreciseRank() const {
  const long long total = static_cast<long long>(Markers()) + strays;
  if (total < 1) return "D";
  // percent = points * 10 / total, so percent >= bound exactly when points * 10 >= bound * total.
  const long long scaled = Points(*this) * 10;
  // Nine Perfect and one Good make 97 points, and 970 against 95 * 10 = 950 is an S. One stray
  // raises the total to 11, where 970 lies between 880 and 990, a B.
  if (scaled >= 95 * total) return "S";
  if (scaled >= 90 * total) return "A";
  if (scaled >= 80 * total) return "B";
  if (scaled >= 70 * total) return "C";
  return "D";
}

float RunTally::MeanOffset() const {
  if (presses.empty()) return 0;
  double sum = 0;
  for (const Press& p : presses) sum += p.offset;
  return static_cast<float>(sum / static_cast<double>(presses.size()));
}

// Divides by the number of presses, not one less, so a single press has a spread of 0.
float RunTally::OffsetSpread() const {
  if (presses.empty()) return 0;
  const double mean = MeanOffset();
  double sum = 0;
  for (const Press& p : presses) sum += (p.offset - mean) * (p.offset - mean);
  return static_cast<float>(std::sqrt(sum / static_cast<double>(presses.size())));
}

}  // namespace procession
