#pragma once
// The player's best results, per level and judging mode, kept in "scores.json" beside the settings
// file with the settings file's guarantees (atomic replace, the folder lock, merging with another
// running copy's saves, a damaged file kept aside with one warning). Each key only ever rises, so a
// merge keeps the better of two copies' bests: the rank, the percentage (hits in Classic, accuracy
// in Precise) and the longest combo are each the best of any won run.
#include <optional>
#include <string>

#include "dance/dance_data.h"
#include "dance/run_tally.h"

namespace procession {

class PersonalBests {
 public:
  static constexpr const char* kFileName = "scores.json";

  struct Best {
    std::string rank;    // "S", "A", "B", "C" or "D"
    int hundredths = 0;  // the percentage in hundredths: 9742 is 97.42 %
    int combo = 0;
  };

  // The best of `level` (a level's name) in `judging`; nothing before a won run.
  static std::optional<Best> Get(const std::string& level, Judging judging);
  // Lays a won run over the best; true when its percentage beats the one held, or none was.
  static bool Record(const std::string& level, Judging judging, const Best& run);

  // The key a level's bests are kept under: a game level's name; for an imported song "songs/" and
  // the song's name, so that a song never shares bests with a level or another song of its title.
  static std::string LevelKey(const DanceData& level);
  // Drops every best of `level` (a key of LevelKey) in both judging modes; false when the file
  // could not be written.
  static bool Forget(const std::string& level);

  // The percentage as the player sees it, "97.42%", from hundredths.
  static std::string PercentText(int hundredths);
};

}  // namespace procession
