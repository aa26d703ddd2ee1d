#pragma once
// Reads the authored level files (JSON): one file per level, the level list, the beat sheet and the
// grade table. Every field is checked; each problem is one line naming the file, the field with its
// index and what was expected. A rejected file gives nullptr and the game goes on without it.
//
//   level list: {"cameraNames": ["M", "F", ...], "danceDatas": ["level_0.json", ...]}
//   level:      {"name": "...", "level": 0, "music": "<sound definition name>", "timeRange": [2, 18],
//                "beatTime": 0.5, "danceSpeed": 1,
//                "danceSections": [{"dance": 1, "time": 4, "speed": 1, "timeRange": [0, 4]}, ...],
//                "cameraSections": [{"name": "F", "time": 4, "timeRange": [0, 4]}, ...]}
//   beat sheet: {"beats": [{"pos": "L"}, {"pos": "R"}, ...]}; an imported song's beats also carry
//               their "time", every one of them, and keep the spacing of MarkerSpacing
//   song level: a level whose music is "NAME.ogg", the song's file in the level's own folder
//   grade table: {"infos": [{"grade": "Perfect", "range": [0.8, 1.2]}, ...]}
// Level files are named relative to the list's folder. The stored section ranges must tile their
// list exactly as DanceData::UpdateSectionRange computes them.
#include <memory>
#include <string>
#include <vector>

#include "dance/dance_data.h"
#include "dance/dance_data_category.h"
#include "dance/dance_sheet_data.h"
#include "dance/grade_config.h"
#include "platform/io/data_file.h"
#include "sound/audio_data_category.h"

namespace procession {

class LevelLoader {
 public:
  static constexpr const char* kLevelListAsset = "levels/levels.json";
  // The short test level, its list and its sheet, kept apart from the game's four levels.
  static constexpr const char* kRehearsalListAsset = "levels/rehearsal/levels.json";
  static constexpr const char* kBeatSheetAsset = "levels/rehearsal/beat_sheet.json";
  static constexpr const char* kGradeTableAsset = "levels/grade_table.json";

  // What a level is checked against beside its own fields; an absent part skips its check.
  struct LevelChecks {
    int position = -1;                                      // its place in the level list
    const AudioDataCategory* sounds = nullptr;              // the music names
    const std::vector<std::string>* cameraNames = nullptr;  // the camera section names
    bool sectionRanges = true;                              // the stored ranges tile their lists
    // Set for an imported song's level: its music names an Ogg file in this folder instead of a
    // sound definition.
    std::string songFolder;
  };

  // Every problem found so far, in the order found.
  std::vector<std::string> problems;
  // Goes on checking the levels of a list after a rejected one, for the authoring command; they
  // are still not offered.
  bool checkEveryLevel = false;

  std::shared_ptr<DanceData> LoadLevel(const std::string& path, const LevelChecks& checks);
  std::shared_ptr<DanceData> LoadLevel(const DataValue& root, const std::string& path, const LevelChecks& checks);
  // The list and every level it names. A rejected level is not offered, and neither are the levels
  // after it: progress unlocks levels in list order, so they could not be reached.
  std::shared_ptr<DanceDataCategory> LoadLevelList(const std::string& path, const AudioDataCategory* sounds);
  std::shared_ptr<DanceSheetData> LoadBeatSheet(const std::string& path);
  // An imported song's level file (NAME.json), its music beside it, and its beat sheet
  // (NAME_beats.json beside it): timed, every marker inside the run. The camera names are checked
  // when given. The sheet is put in `sheet` when it is wanted.
  std::shared_ptr<DanceData> LoadSong(const std::string& path, const std::vector<std::string>* cameraNames,
                                      std::shared_ptr<DanceSheetData>* sheet = nullptr);
  // Whether a level file's music names a song's Ogg file rather than a sound definition.
  static bool IsSongLevel(const DataValue& root);
  static bool IsSongMusic(const std::string& music);
  std::shared_ptr<GradeConfig> LoadGradeTable(const std::string& path);

  // Writes every problem to the log as an error line.
  void LogProblems() const;

  // The game's level list from the asset folder, its music names checked against the audio
  // center's sound category; problems are logged. nullptr when the list itself is rejected.
  static std::shared_ptr<DanceDataCategory> LoadGameLevels(const char* listAsset = kLevelListAsset);
  static std::shared_ptr<DanceSheetData> LoadGameBeatSheet(const std::string& asset = kBeatSheetAsset);
  // The beat sheet the build makes from the score of the level's music (Score::BeatSheetAssetFor);
  // for an imported song, NAME_beats.json beside its music NAME.ogg.
  static std::shared_ptr<DanceSheetData> LoadLevelBeatSheet(const DanceData& level);
  static std::shared_ptr<GradeConfig> LoadGameGradeTable();

 private:
  void Problem(const std::string& path, const std::string& field, const std::string& what);
};

}  // namespace procession
