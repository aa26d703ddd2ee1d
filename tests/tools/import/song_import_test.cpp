#include "tools/import/song_import.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "app/author.h"
#include "dance/level_loader.h"
#include "dance/score.h"
#include "platform/core/engine.h"
#include "platform/io/assets.h"
#include "support/audio_fixtures.h"
#include "support/song_fixtures.h"

namespace procession {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// The share of `found` times within `tolerance` of one of `truth` (both ascending).
double ShareNear(const std::vector<double>& found, const std::vector<double>& truth, double tolerance) {
  if (found.empty()) return 0;
  size_t near = 0, at = 0;
  for (double t : found) {
    while (at + 1 < truth.size() && truth[at + 1] <= t) ++at;
    double best = std::fabs(truth[at] - t);
    if (at + 1 < truth.size()) best = std::min(best, std::fabs(truth[at + 1] - t));
    near += best <= tolerance;
  }
  return static_cast<double>(near) / found.size();
}

// One of the game's own songs, whose every note the score knows, imported at normal.
TEST(SongImportTest, AShippedSongIsImportedOnItsScoresTempoPhaseAndNotes) {
  SetAssetDirectory(PROCESSION_ASSET_DIR);
  Engine engine;
  ScratchDir dir;
  auto score = Score::LoadGameScore("River");
  ASSERT_TRUE(score);
  SongImportOptions options;
  options.folder = dir.File("songs");
  options.name = "River Copy";
  SongImport song;
  std::string error;
  ASSERT_TRUE(ImportSong(FindAsset("sounds/River 01.ogg"), options, song, error)) << error;

  const double beat = score->BeatSeconds();
  EXPECT_NEAR(song.analysis.Tempo(), score->tempo, 0.5);
  EXPECT_NEAR(std::remainder(song.analysis.beatPhase, beat), 0, 0.020) << "the score's beats start at 0";

  // Markers on notes a player hears (a drum hit other than the hats, a bass, arpeggio or lead note),
  // and most of the score's own markers found.
  std::vector<double> notes, scoreMarkers, imported;
  for (const ScoreNote& n : score->notes)
    if (n.instrument != ScoreNote::Instrument::Hat && n.instrument != ScoreNote::Instrument::OpenHat &&
        n.instrument != ScoreNote::Instrument::Pad)
      notes.push_back(n.time);
  for (const ScoreMarker& m : score->markers) scoreMarkers.push_back(m.time);
  for (const ScoreMarker& m : song.chart.markers) imported.push_back(m.time);
  const double precision = ShareNear(imported, notes, 0.030), recall = ShareNear(scoreMarkers, imported, 0.030);
  EXPECT_GE(precision, 0.9);
  EXPECT_GE(recall, 0.8);
  RecordProperty("F", std::to_string(2 * precision * recall / (precision + recall)));

  // The three files are there, and the authoring command passes the level.
  for (const fs::path& p : {song.music, song.level, song.sheet}) EXPECT_TRUE(fs::is_regular_file(p)) << p;
  EXPECT_EQ(song.level, fs::path(dir.File("songs/River Copy.json")));
  std::ostringstream out, err;
  EXPECT_EQ(RunAuthor({"validate", song.level.string()}, out, err), 0) << out.str() << err.str();
  LevelLoader loader;
  std::shared_ptr<DanceSheetData> sheet;
  auto level = loader.LoadSong(song.level.string(), nullptr, &sheet);
  ASSERT_TRUE(level && sheet) << (loader.problems.empty() ? "" : loader.problems[0]);
  EXPECT_EQ(sheet->beats.size(), song.chart.markers.size());
  ASSERT_EQ(level->music->clips.size(), 1u);
  EXPECT_NEAR(level->music->clips[0]->Length(), song.analysis.length, 0.05);

  // The other difficulties from the same analysis: half as dense, and denser.
  ChartOptions chart{.music = "x.ogg"};
  chart.difficulty = ChartDifficulty::Easy;
  const size_t easy = ChartSong(song.analysis, chart).markers.size();
  chart.difficulty = ChartDifficulty::Hard;
  const size_t hard = ChartSong(song.analysis, chart).markers.size();
  const double beats = (song.chart.level.timeRange.y - song.chart.level.timeRange.x) / beat;
  EXPECT_NEAR(easy / beats, 0.5, 0.1);
  EXPECT_GT(hard, song.chart.markers.size());
  EXPECT_LE(hard / beats, 2.0);
  SetAssetDirectory({});
}

TEST(SongImportTest, ASongNameStaysInsideTheSongsFolder) {
  for (const char* good : {"river", "My Song-2", "a_b", "X"}) EXPECT_EQ(SongNameProblem(good), "") << good;
  for (const std::string& bad :
       std::vector<std::string>{"", "../x", "..", "a/b", "a\\b", ".hidden", "-x", " x", "tune.ogg", "caf\xc3\xa9",
                                std::string(65, 'a'), std::string("a\0b", 3)})
    EXPECT_NE(SongNameProblem(bad), "") << bad;
  EXPECT_EQ(SongNameFor("/music/My Tune (live).flac"), "my_tune__live_");
  EXPECT_EQ(SongNameFor("/music/-.wav"), "_");
  EXPECT_EQ(SongNameFor("/music/.wav"), "_wav");
  EXPECT_EQ(SongNameProblem(SongNameFor("/x/..wav")), "");
}

// A replacing import that cannot finish (here the beat sheet's place is taken by a folder) leaves the old
// song exactly as it was and no staging folder behind.
TEST(SongImportTest, AReplaceThatCannotFinishLeavesTheOldSongWhole) {
  ScratchDir dir;
  std::string error;
  ASSERT_TRUE(testing::WriteBeatSong(dir.File("beat.wav"), {.seconds = 31}, error)) << error;
  const fs::path songs = dir.File("songs");
  fs::create_directories(songs / "tune_beats.json");
  std::ofstream(songs / "tune.ogg") << "old music";
  std::ofstream(songs / "tune.json") << "old level";
  SongImportOptions options;
  options.folder = songs;
  options.name = "tune";
  options.replace = true;
  SongImport song;
  EXPECT_FALSE(ImportSong(dir.File("beat.wav"), options, song, error));
  EXPECT_NE(error.find("tune_beats.json: is in the way"), std::string::npos) << error;
  auto read = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(read(songs / "tune.ogg"), "old music");
  EXPECT_EQ(read(songs / "tune.json"), "old level");
  EXPECT_EQ(std::distance(fs::directory_iterator(songs), fs::directory_iterator()), 3) << "no staging folder left";
  fs::remove(songs / "tune_beats.json");  // out of the way: the same import now replaces the song whole
  ASSERT_TRUE(ImportSong(dir.File("beat.wav"), options, song, error)) << error;
  EXPECT_NE(read(songs / "tune.ogg"), "old music");
  EXPECT_EQ(read(songs / "tune.json"), song.chart.LevelText());
  EXPECT_EQ(std::distance(fs::directory_iterator(songs), fs::directory_iterator()), 3);
}

TEST(SongImportTest, TheSongsFolderIsBesideTheSettingsFile) {
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
  ::setenv("XDG_DATA_HOME", "/data", 1);
  ::setenv("HOME", "/home/p", 1);
  EXPECT_EQ(DefaultSongsFolder(), fs::path("/data/procession/songs"));
  ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the base-directory rules say
  EXPECT_EQ(DefaultSongsFolder(), fs::path("/home/p/.local/share/procession/songs"));
  // Without HOME the account's own home folder stands in, as for the settings file.
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(DefaultSongsFolder(), fs::path(account->pw_dir) / ".local/share/procession/songs");
  auto restore = [](const char* name, const std::optional<std::string>& v) {
    if (v)
      ::setenv(name, v->c_str(), 1);
    else
      ::unsetenv(name);
  };
  restore("XDG_DATA_HOME", xdg);
  restore("HOME", home);
}

}  // namespace
}  // namespace procession
