/*
 * Finds the songs in a folder and removes single ones; the level file decides what counts as a
 * song. Load collects the level paths first, sorts them, and only then parses each one. Delete
 * checks the name, moves the files into a staging folder with a rollback, removes that folder and
 * finally forgets the bests; once the last move has succeeded it returns true.
 */
#include "dance/song_library.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "dance/level_loader.h"
#include "dance/personal_bests.h"
#include "platform/core/log.h"
#include "platform/io/settings.h"

namespace procession {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLevelExtension = ".json";
constexpr const char* kSheetSuffix = "_beats.json";

}  // namespace

fs::path SongLibrary::Folder() {
  const fs::path& settings = Settings::Current().Path();
  return settings.empty() ? fs::path() : settings.parent_path() / "songs";
}

std::vector<std::shared_ptr<DanceData>> SongLibrary::Load(const fs::path& folder,
                                                          const std::vector<std::string>* cameraNames) {
  std::vector<std::shared_ptr<DanceData>> songs;
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return songs;
  std::vector<fs::path> levels;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string file = path.filename().string();
    if (file.empty() || file.front() == '.' || path.extension() != kLevelExtension) continue;
    // A beat sheet ends in .json too, so it is told apart by its suffix: lantern_beats.json is
    // skipped. The length test lets a file named exactly _beats.json through as a level.
    if (file.size() > std::char_traits<char>::length(kSheetSuffix) && file.ends_with(kSheetSuffix)) continue;
    if (!it->is_regular_file(ec)) continue;
    levels.push_back(path);
  }
  if (ec) Log::Warning("songs: " + folder.string() + " could not be read whole: " + ec.message());
  // Directory iteration has no defined order, so this sort is what gives the songs theirs.
  std::sort(levels.begin(), levels.end());
  for (const fs::path& level : levels) {
    LevelLoader loader;
    if (auto song = loader.LoadSong(level.string(), cameraNames)) songs.push_back(std::move(song));
    loader.LogProblems();
  }
  return songs;
}

bool SongLibrary::Delete(const fs::path& folder, const std::string& name, std::string& error) {
  // A name with a separator could reach outside the folder; one with a leading dot names a hidden
  // file (a staging folder, "..").
  if (name.empty() || name.front() == '.' || name.find_first_of("/\\") != std::string::npos || folder.empty()) {
    error = "\"" + name + "\": not a song name of the songs folder";
    return false;
  }
  const fs::path level = folder / (name + kLevelExtension);
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(level, ec))) {
    error = level.string() + ": no such song";
    return false;
  }
  // Inside the same folder a move is a plain rename, and the leading dot makes Load pass over the
  // folder: lantern is staged in .lantern.delete.
  const fs::path stage = folder / ("." + name + ".delete");
  fs::remove_all(stage, ec);  // left by a deletion that was cut short; it holds no song any more
  // create_directory returns false without an error code when the folder already exists, hence the
  // two messages.
  if (!fs::create_directory(stage, ec)) {
    error = stage.string() + ": cannot be made: " + (ec ? ec.message() : "it exists");
    return false;
  }
  const fs::path files[] = {level, folder / (name + kSheetSuffix), folder / (name + ".ogg")};
  std::vector<std::pair<fs::path, fs::path>> moved;
  for (const fs::path& file : files) {
    if (!fs::exists(fs::symlink_status(file, ec))) continue;  // a song missing a part is still deleted
    const fs::path to = stage / file.filename();
    if (fs::rename(file, to, ec); ec) {
      error = file.string() + ": cannot be deleted: " + ec.message() + "; the song was kept";
      // Undone in reverse, so the level file returns last, after the files that belong to it.
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        std::error_code back;
        fs::rename(it->second, it->first, back);
      }
      fs::remove_all(stage, ec);
      return false;
    }
    moved.emplace_back(file, to);
  }
  fs::remove_all(stage, ec);
  // With its files renamed away the song is already gone for Load, so a leftover folder earns only
  // a warning.
  if (ec) Log::Warning("songs: " + stage.string() + " is left behind: " + ec.message());
  DanceData data;
  data.song = name;
  if (!PersonalBests::Forget(PersonalBests::LevelKey(data)))
    Log::Warning("songs: the bests of \"" + name + "\" could not be forgotten in the scores file");
  return true;
}

}  // namespace procession
