/*
 * Keeps a level's best rank, percentage and longest combo as three whole numbers in a store of
 * their own, under keys such as "Plaza/Classic/Rank". Record raises them, Get reads them back and
 * Forget deletes them, while LevelKey makes the level part of the key. A stored rank is what marks
 * a best as present.
 */
#include "dance/personal_bests.h"

#include <clocale>
#include <cstdlib>

#include "platform/io/settings.h"

namespace procession {

namespace {

constexpr const char* kRanks = "DCBAS";  // stored as 1 to 5, so 0 is "none"

std::string Key(const std::string& level, Judging judging, const char* what) {
  return level + "/" + (judging == Judging::Precise ? "Precise" : "Classic") + "/" + what;
}

int RankValue(const std::string& rank) {
  for (int i = 0; kRanks[i]; ++i)
    if (rank.size() == 1 && rank[0] == kRanks[i]) return i + 1;
  return 0;
}

}  // namespace

std::optional<PersonalBests::Best> PersonalBests::Get(const std::string& level, Judging judging) {
  const SettingsStore& store = Settings::Beside(kFileName);
  const int rank = store.GetInt(Key(level, judging, "Rank"), 0);
  // Anything outside 1 to 5 counts as no best, which also keeps the index into kRanks in range.
  if (rank < 1 || rank > 5) return std::nullopt;
  Best best;
  best.rank = std::string(1, kRanks[rank - 1]);
  best.hundredths = store.GetInt(Key(level, judging, "Percent"), 0);
  best.combo = store.GetInt(Key(level, judging, "Combo"), 0);
  return best;
}

bool PersonalBests::Record(const std::string& level, Judging judging, const Best& run) {
  SettingsStore& store = Settings::Beside(kFileName);
  const std::string percentKey = Key(level, judging, "Percent");
  // Decided before RaiseInts, which may lift the stored percentage to the run's own.
  const bool better = !store.HasInt(Key(level, judging, "Rank")) || store.GetInt(percentKey, 0) < run.hundredths;
  store.RaiseInts({{Key(level, judging, "Rank"), RankValue(run.rank)},
                   {percentKey, run.hundredths},
                   {Key(level, judging, "Combo"), run.combo}});
  return better;
}

std::string PersonalBests::LevelKey(const DanceData& level) {
  return level.song.empty() ? level.name : "songs/" + level.song;
}

bool PersonalBests::Forget(const std::string& level) {
  SettingsStore& store = Settings::Beside(kFileName);
  bool written = true;
  // DeleteKey stands before the &&, so one failed write does not skip the deletes after it.
  for (Judging judging : {Judging::Classic, Judging::Precise})
    for (const char* what : {"Rank", "Percent", "Combo"})
      if (store.HasInt(Key(level, judging, what))) written = store.DeleteKey(Key(level, judging, what)) && written;
  return written;
}

std::string PersonalBests::PercentText(int hundredths) {
  // 9742 splits into 97 and 42. The sign is added apart, since -5 has a whole part of 0.
  const int whole = std::abs(hundredths) / 100, part = std::abs(hundredths) % 100;
  // The separator of the result page's percentage, so both read alike.
  return std::string(hundredths < 0 ? "-" : "") + std::to_string(whole) + std::localeconv()->decimal_point +
         (part < 10 ? "0" : "") + std::to_string(part) + "%";
}

}  // namespace procession
