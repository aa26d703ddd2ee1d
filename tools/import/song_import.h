#pragma once
// Imports a song: analyses it (AnalyseSong), charts its level (ChartSong) and writes three files
// into the songs folder: NAME.ogg (the song in Ogg Vorbis, through the composer's encoder),
// NAME.json (the level) and NAME_beats.json (its beat sheet, with each marker's time). Every check of
// the input comes before the first write, so a refused song writes nothing; each file is written
// whole or not at all, the level last, since it is what makes the song appear.
//
// Contents: SongImportOptions, SongImport (the result), SongNameProblem, SongNameFor,
// DefaultSongsFolder, ImportSong.
#include <filesystem>
#include <functional>
#include <string>

#include "tools/import/song_analysis.h"
#include "tools/import/song_chart.h"

namespace procession {

struct SongImportOptions {
  std::string name;  // empty: made from the song's file name
  ChartDifficulty difficulty = ChartDifficulty::Normal;
  std::filesystem::path folder;  // empty: DefaultSongsFolder()
  bool replace = false;          // an existing song of the name is replaced instead of refused
  SongLimits limits;
};

struct SongImport {
  std::string name;
  std::filesystem::path music, level, sheet;
  SongAnalysis analysis;
  SongChart chart;
  SongProblem problem;  // why ImportSong refused the song or could not write it; empty after a success
};

// Empty when `name` may name a song: 1 to 64 characters of letters, digits, '_', '-' and spaces, not
// starting with a space or '-'. Anything else (a separator, "..", a dot at all) could reach outside
// the songs folder or hide a file, so it is refused, not cleaned.
std::string SongNameProblem(const std::string& name);
// A song name from a file name: its stem in lower case, every other character made '_'.
std::string SongNameFor(const std::filesystem::path& song);
// $XDG_DATA_HOME/procession/songs when XDG_DATA_HOME is absolute, else
// $HOME/.local/share/procession/songs, with the account's home from the password database when HOME
// is unset: the folder of the settings file's default place.
std::filesystem::path DefaultSongsFolder();

// False with `error` (one line), and the same in `out.problem`, when the song is refused or a file
// cannot be written; nothing of the song is then left behind. `progress` (may be empty) is told the fraction done, 0
// to 1.
bool ImportSong(const std::filesystem::path& song, const SongImportOptions& options, SongImport& out,
                std::string& error, const std::function<void(double)>& progress = {});

}  // namespace procession
