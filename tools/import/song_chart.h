#pragma once
// Charts a level from a song's analysis: markers on the beats and the strong onsets between them,
// snapped to the fitted grid of eighths, as dense as the difficulty asks; sides that keep two markers
// of one side apart as the game needs (MarkerSpacingProblems); dance and camera sections that change
// on bar lines where the loudness changes, dances by energy; the speed from the tempo and an intro
// up to the bar of the first marker. The same analysis and options give the same chart, byte for byte.
//
// Contents: ChartDifficulty, ChartOptions, SongChart, ChartSong.
#include <string>
#include <vector>

#include "dance/dance_data.h"
#include "dance/score.h"
#include "tools/import/song_analysis.h"

namespace procession {

enum class ChartDifficulty { Easy, Normal, Hard };
// "easy", "normal", "hard"; false for anything else.
bool ParseChartDifficulty(const std::string& text, ChartDifficulty& out);
const char* ChartDifficultyName(ChartDifficulty difficulty);

struct ChartOptions {
  ChartDifficulty difficulty = ChartDifficulty::Normal;
  std::string title;  // the level's name
  std::string music;  // the file name of the song's Ogg beside the level
};

struct SongChart {
  DanceData level;                   // its sections' ranges tile their lists
  std::vector<ScoreMarker> markers;  // in time order, seconds of run time
  std::string musicFile;
  int bars = 0;  // whole bars of the active range

  // The level file and its beat sheet, as procession-author and the loader read them.
  std::string LevelText() const;
  std::string SheetText() const;
};

// Empty markers when the song holds nothing to play to inside its bars.
SongChart ChartSong(const SongAnalysis& analysis, const ChartOptions& options);

}  // namespace procession
