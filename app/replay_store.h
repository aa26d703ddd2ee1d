#pragma once
// The player's kept replays: a folder "replays" beside the settings file, holding one file per run
// ("run-000042.replay") and an index naming the kept ones. A save writes the new replay, then a new
// index, each whole through a temporary file, a flush to disk and a rename, then removes the files
// the index no longer names; the index is what the set is, so a crash at any moment leaves either the
// set before the save or the set after it. Kept: the last kLastKept runs, and the best run of every
// level in every judging mode (a win over a failure, then more hits of all hits and misses, then the
// longer combo, then the earlier run).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dance/replay.h"

namespace procession {

class ReplayStore {
 public:
  static constexpr size_t kLastKept = 20;
  static constexpr const char* kFolderName = "replays";
  static constexpr const char* kIndexName = "index";
  static constexpr const char* kModeKey = "Judging";  // the settings key of the judging mode; 0 when absent

  // One kept run, as the index holds it.
  struct Entry {
    std::string file;  // inside the folder
    uint64_t sequence = 0;
    int level = 0;
    int mode = 0;
    bool success = false;
    int hits = 0;
    int misses = 0;
    int maxCombo = 0;
  };

  explicit ReplayStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The folder beside the current settings file; empty when the settings are kept in memory only.
  static std::filesystem::path DefaultFolder();

  const std::filesystem::path& Folder() const { return folder_; }
  // Saves `replay` and removes the runs no longer kept. False with one line in `error` naming the
  // file and the system's reason when it cannot be written; the set kept before is then untouched.
  bool Save(const Replay& replay, std::string& error);
  // The kept runs, oldest first. A damaged index line is skipped.
  std::vector<Entry> List() const;
  // The best kept run of `level` in `mode`.
  std::optional<Entry> Best(int level, int mode) const;

 private:
  bool WriteIndex(const std::vector<Entry>& entries, std::string& error) const;

  std::filesystem::path folder_;
};

// Reads and checks the replay file `file`. False with one line in `error` naming the file (and the
// system's reason when it cannot be opened) or what in it is damaged.
bool ReadReplayFile(const std::filesystem::path& file, Replay& out, std::string& error);

// True when `a` is a better run than `b` of the same level and mode.
bool IsBetterRun(const ReplayStore::Entry& a, const ReplayStore::Entry& b);

}  // namespace procession
