#pragma once
// The player's imported songs: the folder they live in, reading every song in it, and deleting one.
// A song is three files of one name in the folder, NAME.json (its level), NAME_beats.json (its beat
// sheet) and NAME.ogg (its music); the level file is what makes a song exist, so it is written last
// by the importer and taken away first here.
//
// Contents: SongLibrary.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dance/dance_data.h"

namespace procession {

class SongLibrary {
 public:
  // "songs" beside the current settings file; empty while the settings are kept in memory only (a
  // headless run or a test without a file of its own), which so never sees the player's songs.
  static std::filesystem::path Folder();

  // Every song of `folder` whose files the level loader accepts, in the order of their names; a
  // rejected song is left out with its problems logged. Hidden entries (an importer's or a
  // deletion's staging folder) are skipped. Nothing when the folder is empty or missing.
  static std::vector<std::shared_ptr<DanceData>> Load(const std::filesystem::path& folder,
                                                      const std::vector<std::string>* cameraNames);

  // Deletes song `name` of `folder` whole: its three files go into a hidden staging folder, the level
  // first, and the staging folder is then removed. When a file cannot be moved the ones moved go
  // back, so the song is either still whole or gone; false with `error` (one line) then. Its bests
  // are forgotten once its files are gone.
  static bool Delete(const std::filesystem::path& folder, const std::string& name, std::string& error);
};

}  // namespace procession
