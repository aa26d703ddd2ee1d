/*
 * Feeds small JSON texts to the level loader and checks both the data it returns and the problem
 * lines it records. Broken levels are made from one valid text by swapping fragments, then written
 * to a scratch directory and loaded, so a failure points at the swapped field. A rejected load
 * returns null and leaves its reasons in the loader's problem list, which must be cleared before
 * the next load whose problems are counted. Levels are tried alone, through a list and as songs;
 * beat sheets, grade tables and the shipped game data follow.
 */
#include "dance/level_loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/io/assets.h"
#include "support/audio_fixtures.h"

namespace procession {
namespace {

using testing::Pcm16Bytes;
using testing::ScratchDir;
using testing::WavBytes;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Swaps only the first occurrence, so the fragment must be long enough to be unique or to come
// first in the text. A fragment that is not found fails the test but returns the text unchanged,
// which keeps a stale pattern from passing as a case that was really tried.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Valid at position 0 of a list. The section ranges are laid end to end from 0, each as long as
// its own time: 4 s gives [0, 4], the next 2 s give [4, 6]. Changing a time or a range here breaks
// that sum, and the cases below search for these exact fragments.
const std::string kLevel = R"({
  "name": "Test", "level": 0, "music": "Song", "timeRange": [2, 10], "beatTime": 0.5, "danceSpeed": 1.5,
  "danceSections": [{"dance": 1, "time": 4, "speed": 1, "timeRange": [0, 4]},
                    {"dance": 2, "time": 2, "speed": 2, "timeRange": [4, 6]}],
  "cameraSections": [{"name": "F", "time": 3, "timeRange": [0, 3]}]
})";

class LevelLoaderTest : public ::testing::Test {
 protected:
  // The clip and the JSON that names it must both be on disk before the category is loaded. The
  // definition made from the clip "Song 01.wav" is the one the tests look up as "Song".
  LevelLoaderTest() {
    dir.Write("Song 01.wav", WavBytes(1, 1, 8000, 16, Pcm16Bytes(std::vector<int16_t>(80, 0))));
    dir.Write("sounds.json", Bytes(R"({"audioDataList": [{"clips": ["Song 01.wav"], "mixerGroup": "Music"}]})"));
    sounds = AudioDataCategory::LoadFile(dir.File("sounds.json"));
  }
  // Overwrites the same level.json on each call, so a test can run many variants in turn. The
  // checks get plain pointers into the fixture, which owns the sounds and the camera names; the
  // position is the value that the level's own number has to match.
  std::shared_ptr<DanceData> Level(const std::string& json, int position = 0) {
    checks.position = position;
    checks.sounds = sounds.get();
    checks.cameraNames = &cameras;
    return loader.LoadLevel(dir.Write("level.json", Bytes(json)), checks);
  }
  // Joins the recorded lines for failure messages, so that an unexpected count also shows which
  // problems were found.
  std::string Problems() const {
    std::string out;
    for (const auto& p : loader.problems) out += p + "\n";
    return out;
  }

  // Declared first, so it is constructed before the other members and destroyed after them.
  Engine engine;
  ScratchDir dir;
  std::shared_ptr<AudioDataCategory> sounds;
  // kLevel's "F" is found here, while "Far" and "X" in the broken levels are not.
  std::vector<std::string> cameras = {"M", "F", "Wide"};
  // Keeps what the last call of Level put into it; a test that calls LoadLevel directly depends on
  // such a call having come first.
  LevelLoader::LevelChecks checks;
  LevelLoader loader;
};

TEST_F(LevelLoaderTest, ReadsEveryFieldOfALevel) {
  auto level = Level(kLevel);
  ASSERT_TRUE(level) << Problems();
  EXPECT_EQ(level->name, "Test");
  EXPECT_EQ(level->level, 0);
  // Compares pointers, so an equal copy of the definition would fail.
  EXPECT_EQ(level->music, sounds->ByName("Song")) << "the category's own definition";
  EXPECT_EQ(level->timeRange, Vec2(2, 10));
  // Exact comparison works here because 0.5 and 1.5 have exact binary forms.
  EXPECT_EQ(level->beatTime, 0.5f);
  EXPECT_EQ(level->danceSpeed, 1.5f);
  ASSERT_EQ(level->danceSections.size(), 2u);
  // The second section is checked because its dance, time and range all differ from the first
  // one's, which would reveal a loader that repeats or mixes up entries.
  EXPECT_EQ(level->danceSections[1].dance, 2);
  EXPECT_EQ(level->danceSections[1].time, 2.f);
  EXPECT_EQ(level->danceSections[1].speed, 2.f);
  EXPECT_EQ(level->danceSections[1].timeRange, Vec2(4, 6));
  ASSERT_EQ(level->cameraSections.size(), 1u);
  EXPECT_EQ(level->cameraSections[0].name, "F");
  EXPECT_EQ(level->cameraSections[0].timeRange, Vec2(0, 3));
  EXPECT_TRUE(loader.problems.empty());
}

// Each case breaks one thing and expects exactly one line, so a fault must not set off follow-on
// reports. With the second section's time at 0, for example, its range [4, 6] no longer fits
// either, yet only the time may be reported.
TEST_F(LevelLoaderTest, RejectsABrokenLevelWithOneLineNamingTheFileAndField) {
  struct Case {
    std::string from, to;
    std::string problem;  // a fragment of the one line
  };
  // Some values are chosen for their edge. 1e300 is finite as a double but beyond the largest
  // float, about 3.4e38. The range [10, 10] is empty, so it does not start before it ends. [4, 7]
  // starts correctly but is 3 s long for a 2 s section, while [1, 4] has the right length of 3 s
  // but does not start at 0.
  const Case cases[] = {
      {R"("beatTime": 0.5)", R"("beatTime": 0)", R"(field "beatTime" should be a positive finite number)"},
      {R"("beatTime": 0.5)", R"("beatTime": -1)", R"(field "beatTime" should be a positive)"},
      {R"("beatTime": 0.5)", R"("beatTime": 1e300)", R"(field "beatTime" should be a positive)"},
      {R"("beatTime": 0.5)", R"("beatTime": "fast")", R"(field "beatTime" should be a positive)"},
      {R"("time": 2,)", R"("time": 0,)", R"(field "danceSections[1].time" should be a positive)"},
      {R"("time": 3,)", R"("time": -3,)", R"(field "cameraSections[0].time" should be a positive)"},
      {R"("timeRange": [2, 10])", R"("timeRange": [10, 10])", R"(field "timeRange" should start before it ends)"},
      {R"("timeRange": [2, 10])", R"("timeRange": [2])", R"(field "timeRange" should be a list of two numbers)"},
      {R"("level": 0)", R"("level": 1)", R"(field "level" should be 0, the level's position in the list, not 1)"},
      {R"("level": 0)", R"("level": 0.5)", R"(field "level" should be a whole number)"},
      {R"("music": "Song")", R"("music": "Hymn")", R"(field "music" should name a sound definition)"},
      {R"("name": "F")", R"("name": "Far")", R"(field "cameraSections[0].name" should name a camera)"},
      {R"("timeRange": [4, 6])", R"("timeRange": [4, 7])", R"(field "danceSections[1].timeRange" should be [4, 6])"},
      {R"("timeRange": [0, 3])", R"("timeRange": [1, 4])", R"(field "cameraSections[0].timeRange" should be [0, 3])"},
      {R"(, "timeRange": [4, 6])", "", R"(field "danceSections[1].timeRange" is missing)"},
      {R"([{"name": "F", "time": 3, "timeRange": [0, 3]}])", "[]", R"(field "cameraSections" is empty)"},
      {R"("danceSpeed": 1.5)", R"("danceSpeed": 1.5, "tempo": 2)", R"(field "tempo" is not a field of a level)"},
      {R"("dance": 1,)", R"("dance": 1, "pose": 2,)", R"(field "danceSections[0].pose" is not a field)"},
      {R"("name": "Test", )", "", R"(field "name" is missing)"},
  };
  for (const Case& c : cases) {
    loader.problems.clear();
    EXPECT_FALSE(Level(Replaced(kLevel, c.from, c.to))) << c.to;
    // An assertion rather than an expectation, since the lines below index the first problem and
    // would read past the end of an empty list.
    ASSERT_EQ(loader.problems.size(), 1u) << c.to << "\n" << Problems();
    EXPECT_NE(loader.problems[0].find(dir.File("level.json") + ": "), std::string::npos) << loader.problems[0];
    EXPECT_NE(loader.problems[0].find(c.problem), std::string::npos) << loader.problems[0];
  }
}

// Three independent faults, a beat time of 0, an unknown camera and level 3 at position 0, must
// give three lines: the loader goes on checking after the first fault.
TEST_F(LevelLoaderTest, ReportsEveryProblemOfAFileInOnePass) {
  const std::string broken =
      Replaced(Replaced(Replaced(kLevel, R"("beatTime": 0.5)", R"("beatTime": 0)"), R"("name": "F")", R"("name": "X")"),
               R"("level": 0)", R"("level": 3)");
  EXPECT_FALSE(Level(broken));
  EXPECT_EQ(loader.problems.size(), 3u) << Problems();
}

TEST_F(LevelLoaderTest, FilesThatAreNotLevelsAreRejected) {
  // Valid JSON of the wrong kind, JSON cut off after a key, and an empty file. Each must give a
  // single line naming the file, with no list of missing fields after it.
  for (const char* text : {"[1, 2]", "{\"name\": ", ""}) {
    loader.problems.clear();
    EXPECT_FALSE(Level(text)) << text;
    ASSERT_EQ(loader.problems.size(), 1u) << text;
    EXPECT_NE(loader.problems[0].find(dir.File("level.json")), std::string::npos) << loader.problems[0];
  }
  loader.problems.clear();
  // The checks are still filled in from the loop above, so the absent file is the only thing
  // wrong.
  EXPECT_FALSE(loader.LoadLevel(dir.File("absent.json"), checks));
  EXPECT_EQ(loader.problems.size(), 1u);
}

// The files at positions 0 and 1 carry matching numbers and are kept. The third says 1 at position
// 2 and is rejected. The fourth says 3 at position 3 and would be valid alone, but is dropped too,
// so the levels offered stay an unbroken run from the start.
TEST_F(LevelLoaderTest, ListOffersItsLevelsUpToTheFirstRejectedOne) {
  dir.Write("a.json", Bytes(kLevel));
  dir.Write("b.json", Bytes(Replaced(kLevel, R"("level": 0)", R"("level": 1)")));
  dir.Write("c.json", Bytes(Replaced(kLevel, R"("level": 0)", R"("level": 1)")));  // at position 2
  dir.Write("d.json", Bytes(Replaced(kLevel, R"("level": 0)", R"("level": 3)")));
  const std::string list = dir.Write(
      "levels.json", Bytes(R"({"cameraNames": ["F", "M"], "danceDatas": ["a.json", "b.json", "c.json", "d.json"]})"));
  auto category = loader.LoadLevelList(list, sounds.get());
  ASSERT_TRUE(category);
  EXPECT_EQ(category->cameraNames, (std::vector<std::string>{"F", "M"}));
  ASSERT_EQ(category->danceDatas.size(), 2u);
  EXPECT_EQ(category->danceDatas[1]->level, 1);
  // One line comes from the rejected level itself and one from the list, in that order. The level
  // after it adds none; it is only counted in "the 1 after it".
  ASSERT_EQ(loader.problems.size(), 2u) << Problems();
  EXPECT_NE(loader.problems[0].find("c.json: field \"level\" should be 2"), std::string::npos) << Problems();
  EXPECT_NE(loader.problems[1].find("field \"danceDatas[2]\" names a rejected level; it and the 1 after it"),
            std::string::npos)
      << Problems();
}

// No a.json is written here, yet each case expects a single problem. A fault in the list's own
// fields must therefore end the load before an absent level file is reported.
TEST_F(LevelLoaderTest, ListChecksItsOwnFields) {
  struct Case {
    std::string text, problem;
  };
  const Case cases[] = {
      {R"({"cameraNames": ["F"], "danceDatas": []})", R"(field "danceDatas" is empty)"},
      {R"({"cameraNames": ["F"], "danceDatas": ["../a.json"]})",
       R"(field "danceDatas[0]" should name a level file inside)"},
      {R"({"cameraNames": ["F"], "danceDatas": ["/etc/a.json"]})",
       R"(field "danceDatas[0]" should name a level file inside)"},
      {R"({"cameraNames": ["F", "F"], "danceDatas": ["a.json"]})", R"(field "cameraNames[1]" repeats "F")"},
      {R"({"danceDatas": ["a.json"]})", R"(field "cameraNames" is missing)"},
  };
  for (const Case& c : cases) {
    loader.problems.clear();
    EXPECT_FALSE(loader.LoadLevelList(dir.Write("levels.json", Bytes(c.text)), sounds.get())) << c.text;
    ASSERT_EQ(loader.problems.size(), 1u) << Problems();
    EXPECT_NE(loader.problems[0].find(c.problem), std::string::npos) << loader.problems[0];
  }
}

// A line break in a field name, a level file name or a name the file gives is escaped, so that every
// problem stays the one line it promises to be.
TEST_F(LevelLoaderTest, NamesHoldingLineBreaksStayOnTheirProblemsLine) {
  // The C++ literal puts a real line break into the file name. In the raw strings below, the
  // backslash and n reach the JSON as an escape, which the parser turns into a line break. This
  // level says 1 at position 0, so that a problem quoting the file name arises.
  dir.Write("a\nb.json", Bytes(Replaced(kLevel, R"("level": 0)", R"("level": 1)")));
  dir.Write("c.json", Bytes(Replaced(kLevel, R"("danceSpeed": 1.5)", R"("danceSpeed": 1.5, "bad\nfield": 2)")));
  dir.Write("d.json", Bytes(Replaced(kLevel, R"("music": "Song")", R"("music": "So\nng")")));
  // The fragments contain a backslash followed by n as two characters, the escaped form expected
  // in the problem text.
  const struct {
    const char* list;
    const char* fragment;
  } cases[] = {
      {R"({"cameraNames": ["F", "M"], "danceDatas": ["a\nb.json"]})", "a\\nb.json: field \"level\""},
      {R"({"cameraNames": ["F", "M"], "danceDatas": ["../a\nb.json"]})", "not \"../a\\nb.json\""},
      {R"({"cameraNames": ["F", "M"], "danceDatas": ["missing\n.json"]})", "missing\\n.json"},
      {R"({"cameraNames": ["F", "M"], "danceDatas": ["c.json"]})", "field \"bad\\nfield\" is not a field"},
      {R"({"cameraNames": ["F", "M"], "danceDatas": ["d.json"]})", "not \"So\\nng\""},
      {R"({"cameraNames": ["F\n", "F\n"], "danceDatas": ["a.json"]})", "repeats \"F\\n\""},
  };
  for (const auto& c : cases) {
    loader.problems.clear();
    (void)loader.LoadLevelList(dir.Write("levels.json", Bytes(c.list)), sounds.get());
    // Only the first line is matched, and no exact count is asked for, because a rejected level
    // also brings a line from the list that names it.
    ASSERT_FALSE(loader.problems.empty()) << c.list;
    for (const std::string& line : loader.problems) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_NE(loader.problems[0].find(c.fragment), std::string::npos) << Problems();
  }
}

TEST_F(LevelLoaderTest, BeatSheetReadsSidesAndRejectsOthers) {
  auto sheet = loader.LoadBeatSheet(dir.Write("sheet.json", Bytes(R"({"beats": [{"pos": "R"}, {"pos": "L"}]})")));
  ASSERT_TRUE(sheet);
  EXPECT_EQ((*sheet)[0], DanceSheetData::PosType::R);
  EXPECT_EQ((*sheet)[1], DanceSheetData::PosType::L);

  // The values are spliced in as raw JSON, so the first two are strings and the last is a bare
  // number. A valid beat stands before them to show that the reported index is that of the faulty
  // beat, 1.
  for (const char* pos : {R"("l")", R"("Left")", "1"}) {
    loader.problems.clear();
    const std::string text = std::string(R"({"beats": [{"pos": "L"}, {"pos": )") + pos + "}]}";
    EXPECT_FALSE(loader.LoadBeatSheet(dir.Write("sheet.json", Bytes(text))));
    ASSERT_EQ(loader.problems.size(), 1u) << Problems();
    EXPECT_NE(loader.problems[0].find(R"(field "beats[1].pos" should be "L" or "R")"), std::string::npos)
        << loader.problems[0];
  }
}

TEST_F(LevelLoaderTest, ATimedBeatSheetGivesEveryBeatItsTimeOrIsRefused) {
  // Both beats are on side R and 0.25 s apart, which is still accepted. The times are exact in
  // binary, so the vectors can be compared directly.
  auto sheet = loader.LoadBeatSheet(
      dir.Write("sheet.json", Bytes(R"({"beats": [{"pos": "R", "time": 3.5}, {"pos": "R", "time": 3.75}]})")));
  ASSERT_TRUE(sheet) << Problems();
  EXPECT_EQ(sheet->times, (std::vector<float>{3.5f, 3.75f}));
  EXPECT_EQ(sheet->beats.size(), 2u);

  struct Case {
    const char* beats;
    const char* expected;
  };
  // The first beat settles whether the sheet is timed: after a timed one a missing time is a
  // fault, after an untimed one a given time is. The last case puts a beat of side R between two
  // of side L, so the 0.2 s gap shows only if a beat is compared with the previous one on its own
  // side.
  const Case cases[] = {
      {R"({"pos": "L", "time": 4}, {"pos": "R"})", R"(field "beats[1].time" is missing)"},
      {R"({"pos": "L"}, {"pos": "R", "time": 4})", R"(field "beats[1].time" is given, but not for the beats before)"},
      {R"({"pos": "L", "time": -1})", R"(field "beats[0].time" should not be negative)"},
      {R"({"pos": "L", "time": "4"})", R"(field "beats[0].time" should be a number)"},
      {R"({"pos": "L", "time": 5}, {"pos": "R", "time": 4})", R"(field "beats[1].time" should be a finite number)"},
      // The same side again a quarter of a second later is too close to judge apart.
      {R"({"pos": "L", "time": 4}, {"pos": "R", "time": 4.1}, {"pos": "L", "time": 4.2})",
       R"(field "beats[2]" lies 0.200 s after beats[0] on side L)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beats);
    loader.problems.clear();
    EXPECT_FALSE(loader.LoadBeatSheet(dir.Write("sheet.json", Bytes(std::string(R"({"beats": [)") + c.beats + "]}"))));
    ASSERT_EQ(loader.problems.size(), 1u) << Problems();
    EXPECT_NE(loader.problems[0].find(c.expected), std::string::npos) << loader.problems[0];
  }
}

TEST_F(LevelLoaderTest, ASongLevelPlaysTheOggBesideItAndNeedsItsTimedSheetInsideTheRun) {
  // The directory has to exist before the copy, because copy_file does not create it.
  std::filesystem::create_directories(dir.File("songs"));
  std::filesystem::copy_file(FindAsset("sounds/Hit 01.ogg"), dir.File("songs/tune.ogg"));
  // A song carries level -1 instead of a position in the list.
  const std::string songLevel = Replaced(kLevel, R"("level": 0)", R"("level": -1)");
  const std::string level = Replaced(songLevel, R"("music": "Song")", R"("music": "tune.ogg")");
  dir.Write("songs/tune.json", Bytes(level));
  // Writes a sheet of one beat under the level's file name plus "_beats", which is where LoadSong
  // finds it without being given its path.
  auto sheet = [&](const std::string& times) {
    dir.Write("songs/tune_beats.json", Bytes(R"({"beats": [{"pos": "L", "time": )" + times + "}]}"));
  };
  sheet("4");
  std::shared_ptr<DanceSheetData> read;
  // The last argument receives the sheet that was read; the later calls leave it out and look only
  // at the result.
  auto song = loader.LoadSong(dir.File("songs/tune.json"), &cameras, &read);
  ASSERT_TRUE(song) << Problems();
  ASSERT_TRUE(song->music);
  EXPECT_EQ(song->music->name, "tune.ogg");
  EXPECT_EQ(song->song, "tune") << "named by its files, whatever its title";
  EXPECT_EQ(song->music->mixerGroup, AudioData::MixerGroup::Music);
  ASSERT_EQ(song->music->clips.size(), 1u);
  EXPECT_EQ(song->music->clips[0]->Path(), dir.File("songs/tune.ogg"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->times, std::vector<float>{4});

  struct Case {
    const char* music;
    const char* times;
    const char* expected;
  };
  // With the run ending at 10 s, a beat may lie from 3 s to 9 s: 2 is too early, 9.5 too late, and
  // 4 fits, which leaves the music name as the only fault in the other cases.
  const Case cases[] = {
      {"tune.ogg", "2", R"(field "beats[0].time" should lie from 3 s to 1 s before the run ends (10 s), not 2)"},
      {"tune.ogg", "9.5", R"(not 9.5)"},
      {"other.ogg", "4", R"(field "music" names "other.ogg", which is not beside the level)"},
      {"../tune.ogg", "4", R"(field "music" should name the song's Ogg file beside the level)"},
      {".ogg", "4", R"(field "music" should name the song's Ogg file beside the level)"},
  };
  // A song standing for the first level would unlock the second when won.
  dir.Write("songs/tune.json", Bytes(Replaced(kLevel, R"("music": "Song")", R"("music": "tune.ogg")")));
  // The problem list is not cleared before this load, so the count of one also relies on the
  // successful load above having left it empty. The sheet still holds the valid time 4.
  EXPECT_FALSE(loader.LoadSong(dir.File("songs/tune.json"), &cameras));
  ASSERT_EQ(loader.problems.size(), 1u) << Problems();
  EXPECT_NE(loader.problems[0].find(R"(field "level" should be -1 for a song)"), std::string::npos) << Problems();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.music + std::string(" ") + c.times);
    loader.problems.clear();
    // Starts again from the text with level -1, since the file on disk now holds level 0, which
    // would add a second problem.
    dir.Write("songs/tune.json",
              Bytes(Replaced(songLevel, R"("music": "Song")", std::string(R"("music": ")") + c.music + "\"")));
    sheet(c.times);
    EXPECT_FALSE(loader.LoadSong(dir.File("songs/tune.json"), &cameras));
    ASSERT_EQ(loader.problems.size(), 1u) << Problems();
    EXPECT_NE(loader.problems[0].find(c.expected), std::string::npos) << loader.problems[0];
  }
}

TEST_F(LevelLoaderTest, GradeTableReadsEntriesAndRejectsBadOnes) {
  auto table = loader.LoadGradeTable(dir.Write("grades.json", Bytes(R"({"infos": [{"grade": "Pass", "range": [0, 2]},
                                                    {"grade": "Perfect", "range": [0.8, 1.2]}]})")));
  ASSERT_TRUE(table) << Problems();
  ASSERT_EQ(table->infos.size(), 2u);
  EXPECT_EQ(table->infos[1].grade, Grade::Perfect);
  EXPECT_EQ(table->infos[1].range, Vec2(0.8f, 1.2f));

  // Each entry becomes the only one in its table, so the index in the expected text is 0
  // throughout.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"grade": "Great", "range": [0, 2]})", R"(field "infos[0].grade" should be one of)"},
      {R"({"grade": "OK", "range": [2, 1]})", R"(field "infos[0].range" should not end below its start)"},
      {R"({"grade": "OK"})", R"(field "infos[0].range" is missing)"},
  };
  for (const auto& [entry, problem] : cases) {
    loader.problems.clear();
    EXPECT_FALSE(loader.LoadGradeTable(dir.Write("grades.json", Bytes("{\"infos\": [" + entry + "]}"))));
    ASSERT_EQ(loader.problems.size(), 1u) << Problems();
    EXPECT_NE(loader.problems[0].find(problem), std::string::npos) << loader.problems[0];
  }
}

TEST_F(LevelLoaderTest, TheShippedLevelDataLoads) {
  SetAssetDirectory(PROCESSION_ASSET_DIR);
  // Set up before the loads so that their errors are counted. The static loaders do not fill the
  // fixture's problem list, so the log is what shows a complaint here.
  LogCapture log;
  auto levels = LevelLoader::LoadGameLevels();
  ASSERT_TRUE(levels);
  ASSERT_FALSE(levels->danceDatas.empty());
  EXPECT_TRUE(levels->danceDatas[0]->music);
  EXPECT_TRUE(LevelLoader::LoadGameBeatSheet());
  EXPECT_TRUE(LevelLoader::LoadGameGradeTable());
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  SetAssetDirectory({});
}

}  // namespace
}  // namespace procession
