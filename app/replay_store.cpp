/*
 * Keeps a player's finished runs on disk as one file per run plus a plain text index, and decides
 * which runs stay. Save carries the main path: it takes the current set from List, writes the new
 * run, picks what to keep, hands that to WriteIndex and then sweeps the folder. Best answers from
 * List as well, so the index on disk is the shared state and nothing is cached between calls.
 * ReadReplayFile stands apart from the index and passes a file's bytes to ReadReplay.
 */
#include "app/replay_store.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "platform/io/output_file.h"
#include "platform/io/settings.h"

namespace procession {
namespace {

// List compares the first line with this exactly, so changing it makes every existing index read
// as empty.
constexpr const char* kIndexHeader = "procession replays 1";
// A temporary file older than this was left by a save that never finished; a younger one may be
// another running copy's save in progress.
constexpr auto kAbandonedAfter = std::chrono::minutes(10);

// Six digits is a minimum width: 42 gives run-000042, while 1234567 keeps all seven digits, so
// beyond 999999 names no longer sort in run order.
std::string FileName(uint64_t sequence) {
  char name[40];
  std::snprintf(name, sizeof name, "run-%06llu%s", static_cast<unsigned long long>(sequence), Replay::kExtension);
  return name;
}

bool IsRunFile(const std::string& name) { return name.starts_with("run-") && name.ends_with(Replay::kExtension); }

// The prefixes limit the match to temporary names of runs and of the index, so the sweep in Save
// passes over other dot files.
bool IsPartialFile(const std::string& name) {
  return name.starts_with(".") && name.find(".partial-") != std::string::npos &&
         (name.starts_with(".run-") || name.starts_with(std::string(".") + ReplayStore::kIndexName));
}

double HitShare(const ReplayStore::Entry& e) {
  const int all = e.hits + e.misses;
  return all > 0 ? static_cast<double>(e.hits) / all : 0;
}

}  // namespace

// The share counts, not the number of hits: 45 of 50 (0.9) beats 80 of 100 (0.8). An entry is
// never better than itself.
bool IsBetterRun(const ReplayStore::Entry& a, const ReplayStore::Entry& b) {
  if (a.success != b.success) return a.success;
  if (HitShare(a) != HitShare(b)) return HitShare(a) > HitShare(b);
  if (a.maxCombo != b.maxCombo) return a.maxCombo > b.maxCombo;
  return a.sequence < b.sequence;
}

std::filesystem::path ReplayStore::DefaultFolder() {
  const std::filesystem::path settings = Settings::Current().Path();
  // Without this, an empty path would yield a relative "replays" in the working directory.
  if (settings.empty()) return {};
  return settings.parent_path() / kFolderName;
}

std::vector<ReplayStore::Entry> ReplayStore::List() const {
  std::vector<Entry> entries;
  std::ifstream in(folder_ / kIndexName);
  std::string line;
  if (!std::getline(in, line) || line != kIndexHeader) return entries;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Entry e;
    int success = 0;
    if (!(fields >> e.file >> e.sequence >> e.level >> e.mode >> success >> e.hits >> e.misses >> e.maxCombo)) continue;
    // The name must be the one its sequence produces, so a damaged line cannot lead to some other
    // path.
    if (!IsRunFile(e.file) || e.file != FileName(e.sequence)) continue;
    e.success = success != 0;
    entries.push_back(e);
  }
  // Save relies on this order: back() must hold the highest sequence, and the last positions must
  // be the newest runs.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.sequence < b.sequence; });
  return entries;
}

std::optional<ReplayStore::Entry> ReplayStore::Best(int level, int mode) const {
  std::optional<Entry> best;
  for (const Entry& e : List())
    if (e.level == level && e.mode == mode && (!best || IsBetterRun(e, *best))) best = e;
  return best;
}

// The fields must keep the order in which List extracts them, and none may contain a space.
bool ReplayStore::WriteIndex(const std::vector<Entry>& entries, std::string& error) const {
  std::string text = std::string(kIndexHeader) + "\n";
  for (const Entry& e : entries)
    text += e.file + " " + std::to_string(e.sequence) + " " + std::to_string(e.level) + " " + std::to_string(e.mode) +
            " " + (e.success ? "1" : "0") + " " + std::to_string(e.hits) + " " + std::to_string(e.misses) + " " +
            std::to_string(e.maxCombo) + "\n";
  OutputFile file;
  if (file.Open((folder_ / kIndexName).string(), error)) file.Write(text.data(), text.size());
  return file.IsOpen() && file.Commit(error);
}

bool ReplayStore::Save(const Replay& replay, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  // create_directories also returns false for a folder that already exists, so the outcome is
  // judged by what is there now.
  if (!std::filesystem::is_directory(folder_)) {
    error = "cannot make the replay folder '" + folder_.string() + "'" + (ec ? ": " + ec.message() : std::string());
    return false;
  }
  std::vector<Entry> entries = List();
  Entry added;
  added.sequence = entries.empty() ? 1 : entries.back().sequence + 1;
  added.file = FileName(added.sequence);
  added.level = replay.levelPlace;
  const auto mode = replay.settings.find(kModeKey);
  added.mode = mode == replay.settings.end() ? 0 : mode->second;
  added.success = replay.result.success;
  added.hits = replay.result.hits;
  added.misses = replay.result.misses;
  added.maxCombo = replay.result.maxCombo;

  // A file of this name the index does not list is left from a save cut short: it is not kept.
  const std::string bytes = WriteReplay(replay);
  OutputFile file;
  if (file.Open((folder_ / added.file).string(), error)) file.Write(bytes.data(), bytes.size());
  if (!file.IsOpen() || !file.Commit(error)) return false;

  entries.push_back(added);
  // The map points into entries, which must not grow or be reordered from here on.
  std::map<std::pair<int, int>, const Entry*> best;
  for (const Entry& e : entries) {
    const Entry*& b = best[{e.level, e.mode}];
    if (!b || IsBetterRun(e, *b)) b = &e;
  }
  std::vector<Entry> kept;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    // Adding on the left avoids unsigned wrap-around with fewer than 20 entries. With 25, indexes
    // 5 to 24 stay as recent, and 0 to 4 stay only as the best of their level and mode.
    if (i + kLastKept >= entries.size() || best[{e.level, e.mode}] == &e) kept.push_back(e);
  }
  if (!WriteIndex(kept, error)) return false;

  // The new set is in place; what it does not name goes. A failure here leaves only litter that the
  // next save removes.
  std::set<std::string> names;
  for (const Entry& e : kept) names.insert(e.file);
  // last_write_time returns points of this clock, so the age must be measured with it.
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& item : std::filesystem::directory_iterator(folder_, ec)) {
    const std::string name = item.path().filename().string();
    const bool stale = IsPartialFile(name) && now - item.last_write_time(ec) > kAbandonedAfter;
    if ((IsRunFile(name) && !names.contains(name)) || stale) std::filesystem::remove(item.path(), ec);
  }
  return true;
}

bool ReadReplayFile(const std::filesystem::path& file, Replay& out, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read the replay '" + file.string() + "': " + std::strerror(errno);
    return false;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read the replay '" + file.string() + "'";
    return false;
  }
  return ReadReplay(bytes, file.string(), out, error);
}

}  // namespace procession
