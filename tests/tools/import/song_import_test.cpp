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

// A refusal comes twice: as the English line (word for word what the command line prints, the full
// path in it) and as a term with its values, for the game to tell in the player's language.
TEST(SongImportTest, ARefusalIsItsLineAndATermWithTheValuesThatFillIt) {
  ScratchDir dir;
  std::string error;
  ASSERT_TRUE(testing::WriteBeatSong(dir.File("short.wav"), {.seconds = 10}, error)) << error;
  testing::BeatSong quiet;
  quiet.level = 0;
  ASSERT_TRUE(testing::WriteBeatSong(dir.File("silent.wav"), quiet, error)) << error;
  ASSERT_TRUE(testing::WriteBeatSong(dir.File("tune.wav"), {.seconds = 31}, error)) << error;
  std::ofstream(dir.File("text.mp3")) << "not a song";
  const fs::path songs = dir.File("songs");
  fs::create_directories(songs);
  std::ofstream(songs / "tune.json") << "{}";
  struct Case {
    std::string file;
    std::string line;
    std::string term;
    std::vector<std::pair<std::string, std::string>> values;
  };
  const std::string text = dir.File("text.mp3"), absent = dir.File("absent.wav"), brief = dir.File("short.wav"),
                    silent = dir.File("silent.wav"), taken = (songs / "tune.json").string();
  const Case cases[] = {
      {text,
       text + ": is not audio that can be decoded (WAV, FLAC, Ogg Vorbis, Opus or MP3)",
       "{file}: is not audio that can be decoded (WAV, FLAC, Ogg Vorbis, Opus or MP3)",
       {{"file", text}}},
      {absent, absent + ": cannot be read: no such file", "{file}: cannot be read: no such file", {{"file", absent}}},
      {brief,
       brief + ": lasts 10.0 s; a song should last 30.0 s to 600.0 s",
       "{file}: lasts {length} s; a song should last {shortest} s to {longest} s",
       {{"file", brief}, {"length", "10.0"}, {"shortest", "30.0"}, {"longest", "600.0"}}},
      {silent, silent + ": is silent", "{file}: is silent", {{"file", silent}}},
      {dir.File("tune.wav"),
       taken + ": a song named \"tune\" exists; give --replace to replace it",
       "{file}: a song named \"{name}\" exists; give --replace to replace it",
       {{"file", taken}, {"name", "tune"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SongImportOptions options;
    options.folder = songs;
    SongImport song;
    EXPECT_FALSE(ImportSong(c.file, options, song, error));
    EXPECT_EQ(error, c.line);
    EXPECT_EQ(song.problem.Line(), error);
    EXPECT_EQ(song.problem.term, c.term);
    for (const auto& [name, value] : c.values) EXPECT_EQ(song.problem.Value(name), value) << name;
  }
  SongImport song;
  SongImportOptions options;
  options.folder = songs;
  ASSERT_FALSE(ImportSong(dir.File("tune.wav"), options, song, error));
  ASSERT_FALSE(song.problem.Empty());
  options.replace = true;
  ASSERT_TRUE(ImportSong(dir.File("tune.wav"), options, song, error)) << error;
  EXPECT_TRUE(song.problem.Empty()) << "a success leaves no problem behind";
}

// A value is put in as it stands, braces and all; a placeholder no value names stays as written.
TEST(SongImportTest, AProblemsLineFillsEachPlaceholderOnce) {
  SongProblem problem;
  problem.term = "{file}: {reason} at {rate} Hz, {unknown}";
  problem.values = {{"file", "/music/{reason}.wav"}, {"reason", "odd {file}"}};
  EXPECT_EQ(problem.Line(), "/music/{reason}.wav: odd {file} at {rate} Hz, {unknown}");
  EXPECT_EQ(problem.Value("rate"), "");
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
