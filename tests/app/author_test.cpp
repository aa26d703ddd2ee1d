/*
 * Runs the authoring command in process and checks its exit status, its messages and the files it
 * leaves on disk. The fixture lays out a small asset tree in a scratch folder; a test puts a level
 * or a song there, calls Invoke, which hands the arguments to RunAuthor with captured streams, and
 * then reads the files back. Status 0 means done, 1 that a file was refused and 2 that the command
 * line was. The AuthorWrite tests at the end bypass the command and call WriteFileAtomically
 * directly.
 */
#include "app/author.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/io/assets.h"
#include "support/audio_fixtures.h"
#include "support/replace_fault.h"
#include "support/song_fixtures.h"

namespace procession {
namespace {

namespace fs = std::filesystem;
using testing::Pcm16Bytes;
using testing::ScratchDir;
using testing::WavBytes;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Reads in binary so that contents compare byte for byte. A file that cannot be opened reads as an
// empty string, so a check against "" also fails for a file that is absent.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Outcome {
  int status;
  std::string out, err;
};

class AuthorTest : public ::testing::Test {
 protected:
  AuthorTest() {
    fs::create_directories(dir.File("sounds"));
    fs::create_directories(dir.File("levels"));
    dir.Write("sounds/Song 01.wav", WavBytes(1, 1, 8000, 16, Pcm16Bytes(std::vector<int16_t>(80, 0))));
    // Levels below that name their music "Song" pass because of this entry, while "Hymn" matches
    // nothing listed here and is reported.
    dir.Write("sounds/sound_category.json", Bytes(R"({"audioDataList": [{"clips": ["Song 01.wav"]}]})"));
    // one.json stands at index 0 of the list and has to carry level 0, so a "level" of 2 in it is
    // a problem. Camera sections are checked against "F" and "Wide".
    dir.Write("levels/levels.json", Bytes(R"({"cameraNames": ["F", "Wide"], "danceDatas": ["one.json"]})"));
  }
  // The asset directory is state outside the fixture, so it is reset here to keep one test's
  // --assets from reaching the next.
  ~AuthorTest() override { SetAssetDirectory({}); }

  // `terminal` tells the command whether its error stream is a terminal. It is false by default,
  // which keeps the progress bar out of `err` and lets tests compare that text as plain messages.
  Outcome Invoke(std::vector<std::string> args, bool terminal = false) {
    std::ostringstream out, err;
    const int status = RunAuthor(args, out, err, terminal);
    return {status, out.str(), err.str()};
  }
  // Replaces levels/one.json, the file the fixture's level list names, and returns its path for
  // use as an argument.
  std::string Level(const std::string& text) { return dir.Write("levels/one.json", Bytes(text)); }

  ScratchDir dir;
};

TEST_F(AuthorTest, EveryShippedAndEveryBuiltLevelFileValidates) {
  // The authored files and the beat sheets the build makes from the scores.
  std::vector<std::string> args = {"--assets", PROCESSION_ASSET_DIR, "validate"};
  std::vector<std::string> names;
  for (const fs::path& folder : {fs::path(PROCESSION_ASSET_DIR) / "levels", GeneratedAssetDirectory() / "levels"}) {
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.path().extension() == ".json") {
        args.push_back(entry.path().string());
        names.push_back(entry.path().filename().string());
      }
  }
  const Outcome o = Invoke(args);
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  // The seven names guard the walk itself: a shipped file that went missing would lower both
  // counts below by one and pass unseen.
  for (const char* name : {"rehearsal.json", "lantern_walk.json", "river_crossing.json", "hill_of_bells.json",
                           "the_last_parade.json", "lantern_beats.json", "parade_beats.json"})
    EXPECT_NE(o.out.find(std::string(name) + ": ok"), std::string::npos) << o.out;
  size_t oks = 0;
  // Counts the ": ok" line endings, restarting one character past each match. Equality with the
  // number of files found shows that no file was skipped or reported twice in place of another.
  for (size_t at = o.out.find(": ok\n"); at != std::string::npos; at = o.out.find(": ok\n", at + 1)) ++oks;
  EXPECT_EQ(oks, names.size()) << o.out;
}

TEST_F(AuthorTest, ValidatePrintsOneLinePerProblemAndFails) {
  const std::string file = Level(R"({"name": "One", "level": 2, "music": "Hymn", "timeRange": [0, 8], "beatTime": 0,
    "danceSections": [{"dance": 1, "time": 4, "timeRange": [0, 4]}],
    "cameraSections": [{"name": "Far", "time": 4, "timeRange": [0, 4]}]})");
  const Outcome o = Invoke({"--assets", dir.Path(), "validate", file});
  EXPECT_EQ(o.status, 1);
  // Four values are wrong, each in one way: level 2 at index 0, an unlisted sound, a beat time of
  // 0, which is not positive, and a camera that is neither "F" nor "Wide". The section ranges fit
  // their times, so they add no line.
  const std::string expected[] = {
      file + R"(: field "level" should be 0)",
      file + R"(: field "music" should name a sound definition)",
      file + R"(: field "beatTime" should be a positive)",
      file + R"(: field "cameraSections[0].name" should name a camera)",
  };
  for (const std::string& line : expected) EXPECT_NE(o.out.find(line), std::string::npos) << line << "\n" << o.out;
  // With the four texts found above, exactly four line ends mean one line per problem and no
  // further complaint.
  EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 4) << o.out;
}

TEST_F(AuthorTest, ValidateOfAListChecksEveryLevelItNames) {
  dir.Write("levels/levels.json", Bytes(R"({"cameraNames": ["F"], "danceDatas": ["one.json", "two.json"]})"));
  Level(R"({"name": "One", "level": 0, "music": "Song", "timeRange": [0, 8], "beatTime": -1,
    "danceSections": [{"time": 4, "timeRange": [0, 4]}], "cameraSections": [{"name": "F", "time": 4, "timeRange": [0, 4]}]})");
  dir.Write("levels/two.json", Bytes(R"({"name": "Two", "level": 1, "music": "Song", "timeRange": [0, 8],
    "beatTime": 1, "danceSections": [], "cameraSections": [{"name": "F", "time": 4, "timeRange": [0, 4]}]})"));
  // The argument is the list, not a level. Each of the two levels has a different problem, so
  // finding both messages shows that the failure in one.json does not end the check before
  // two.json.
  const Outcome o = Invoke({"--assets", dir.Path(), "validate", dir.File("levels/levels.json")});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find(R"(one.json: field "beatTime")"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(R"(two.json: field "danceSections" is empty)"), std::string::npos) << o.out;
}

TEST_F(AuthorTest, UpdateRangesRewritesOnlyTheRangesKeepingKeyOrderAndValues) {
  const std::string file = Level(R"({
  "name": "One \"quoted\"",
  "music": "Song",
  "level": 0,
  "beatTime": 0.1,
  "timeRange": [0.5, 1e1],
  "danceSections": [
    {"time": 0.1, "speed": 0.7, "dance": 3},
    {"dance": 1, "timeRange": [9, 9], "time": 0.2}
  ],
  "cameraSections": [{"name": "Wide", "time": 4, "timeRange": [1, 2]}]
})");
  ::chmod(file.c_str(), 0640);
  // Section ranges are running sums of the times, starting at 0 whatever the level's own timeRange
  // says: dance times 0.1 and 0.2 give [0, 0.1] and [0.1, 0.3], and the stale [9, 9] is not used.
  const Outcome o = Invoke({"--assets", dir.Path(), "update-ranges", file});
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_NE(o.out.find("ranges updated"), std::string::npos);
  // A range that was absent is added as the section's last key, while an existing one is replaced
  // where it stands. The level's timeRange keeps its value although 1e1 is now spelt 10, the
  // sections are laid out one to a line, and the text gains a final newline.
  EXPECT_EQ(Read(file), R"({
  "name": "One \"quoted\"",
  "music": "Song",
  "level": 0,
  "beatTime": 0.1,
  "timeRange": [0.5, 10],
  "danceSections": [
    {"time": 0.1, "speed": 0.7, "dance": 3, "timeRange": [0, 0.1]},
    {"dance": 1, "timeRange": [0.1, 0.3], "time": 0.2}
  ],
  "cameraSections": [
    {"name": "Wide", "time": 4, "timeRange": [0, 4]}
  ]
}
)");
  // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so a rewrite that
  // put a new file in place without copying the mode would show here.
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permissions";
  for (const auto& entry : fs::directory_iterator(dir.File("levels")))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "no temporary file is left";

  const Outcome check = Invoke({"--assets", dir.Path(), "validate", file});
  EXPECT_EQ(check.status, 0) << check.out << "the written ranges tile exactly as the loader computes them";
  // A second run computes the same ranges, so it succeeds and says that there was nothing to do.
  const Outcome again = Invoke({"update-ranges", file});
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("already up to date"), std::string::npos);
}

TEST_F(AuthorTest, UpdateRangesLeavesABrokenLevelUntouched) {
  const std::string text = R"({"name": "One", "level": 0, "music": "Song", "timeRange": [0, 8], "beatTime": 1,
    "danceSections": [{"time": -4}], "cameraSections": [{"name": "F", "time": 4}]})";
  const std::string file = Level(text);
  // A time of -4 cannot yield a range, so the file is refused as a whole: the camera section,
  // which is valid and lacks its range, is not filled in either.
  const Outcome o = Invoke({"update-ranges", file});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find(R"(field "danceSections[0].time" should be a positive)"), std::string::npos) << o.out;
  EXPECT_EQ(Read(file), text);
  EXPECT_EQ(Invoke({"update-ranges", dir.File("levels/levels.json")}).status, 1) << "a level list has no sections";
}

TEST_F(AuthorTest, CommandLineProblemsExitWithTwo) {
  // In order: no command, an unknown command, a command without files, an unknown option, an asset
  // folder that does not exist, and an option whose value is cut off by the end of the line.
  const std::vector<std::string> cases[] = {{},
                                            {"tidy", "a.json"},
                                            {"validate"},
                                            {"validate", "--loud", "a.json"},
                                            {"--assets", "/no/such/folder", "validate", "a.json"},
                                            {"validate", "--assets"}};
  for (const auto& args : cases) {
    const Outcome o = Invoke(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("procession-author: "), std::string::npos) << o.err;
  }
  const Outcome help = Invoke({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("update-ranges FILE..."), std::string::npos);
  // A file that is absent gives 1 and not 2, since the command line itself was well formed.
  EXPECT_EQ(Invoke({"validate", dir.File("absent.json")}).status, 1);
}

// Every way a song is refused: one line naming the problem, status 1 (2 for a bad command line),
// and the songs folder exactly as it was.
TEST_F(AuthorTest, ImportRefusesBadSongsWithOneLineAndWritesNothing) {
  std::string error;
  ASSERT_TRUE(testing::WriteBeatSong(dir.File("short.wav"), {.seconds = 10}, error)) << error;
  // At 31 seconds the song is long enough, which leaves silence as the one reason to refuse it.
  ASSERT_TRUE(testing::WriteBeatSong(dir.File("silent.wav"), {.seconds = 31, .level = 0}, error)) << error;
  // One second over the 600 allowed; the low sample rate keeps so long a file small.
  ASSERT_TRUE(testing::WriteBeatSong(dir.File("long.wav"), {.seconds = 601, .rate = 8000}, error)) << error;
  ASSERT_TRUE(testing::WriteBeatSong(dir.File("song.wav"), {.seconds = 31}, error)) << error;
  dir.Write("text.mp3", Bytes("not a song at all\n"));
  fs::create_directories(dir.File("folder.wav"));
  { std::ofstream huge(dir.File("huge.wav")); }
  // One byte more than 1 GiB, the smallest size past the 1024 MiB limit.
  fs::resize_file(dir.File("huge.wav"), (std::uintmax_t{1} << 30) + 1);  // sparse: nothing is stored
  const std::string out = dir.File("songs");
  fs::create_directories(out);
  // Serves twice: it is the existing song that the name "taken" collides with, and the single file
  // the folder must still hold after each refusal.
  dir.Write("songs/taken.json", Bytes("{}"));

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string expected;
  };
  // Rows about the song or an existing name end with 1, rows about the arguments with 2. A name
  // containing a path, such as "../escape", counts as a bad argument and is refused before it can
  // point outside the songs folder.
  const Case cases[] = {
      {{"import", dir.File("text.mp3")}, 1, "text.mp3: is not audio that can be decoded"},
      {{"import", dir.File("absent.wav")}, 1, "absent.wav: cannot be read: no such file"},
      {{"import", dir.File("folder.wav")}, 1, "folder.wav: cannot be read: not a file"},
      {{"import", dir.File("short.wav")}, 1, "short.wav: lasts 10.0 s; a song should last 30.0 s to 600.0 s"},
      {{"import", dir.File("long.wav")}, 1, "long.wav: lasts 601.0 s; a song should last 30.0 s to 600.0 s"},
      {{"import", dir.File("silent.wav")}, 1, "silent.wav: is silent"},
      {{"import", dir.File("huge.wav")}, 1, "huge.wav: is larger than the 1024 MiB a song may be"},
      {{"import", dir.File("song.wav"), "--name", "taken"},
       1,
       "taken.json: a song named \"taken\" exists; give --replace to replace it"},
      {{"import", dir.File("song.wav"), "--name", "../escape"}, 2, "--name \"../escape\": a song name holds only"},
      {{"import", dir.File("song.wav"), "--name", "a/b"}, 2, "--name \"a/b\": a song name holds only"},
      {{"import", dir.File("song.wav"), "--difficulty", "extreme"}, 2, "--difficulty takes easy, normal or hard"},
      {{"import"}, 2, "import needs a song file"},
      {{"import", dir.File("song.wav"), dir.File("short.wav")}, 2, "import takes one song"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Each row gets the same output folder, so anything written by a refused import would turn up
    // in the file count below.
    args.insert(args.end(), {"--out", out});
    // Has to follow the insert: the row holding just "import" has no second argument until "--out"
    // is added, and the index would run past its end.
    SCOPED_TRACE(args[1]);
    const Outcome o = Invoke(args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("procession-author: "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.expected), std::string::npos) << o.err;
    // The single-line rule is checked for refused songs; the length of the message for a bad
    // command line is left open.
    if (c.status == 1) {
      EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out)) ++files;
    EXPECT_EQ(files, 1u) << "only the song that was there";
  }

  // A good song writes its three files and says so in one line; the same name again needs --replace.
  const Outcome imported = Invoke({"import", dir.File("song.wav"), "--out", out, "--difficulty=easy"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.err, "") << "no progress bar when standard error is not a terminal";
  // rfind with position 0 can match at the start alone, so this tests a prefix and leaves the rest
  // of the summary free.
  EXPECT_EQ(imported.out.rfind("song: 120.0 BPM, 0:31, ", 0), 0u) << imported.out;
  EXPECT_NE(imported.out.find(" markers (easy), "), std::string::npos) << imported.out;
  EXPECT_EQ(std::count(imported.out.begin(), imported.out.end(), '\n'), 1);
  for (const char* f : {"song.ogg", "song.json", "song_beats.json"})
    EXPECT_TRUE(fs::is_regular_file(dir.File("songs/") + f));
  // Kept to show that the second import, refused for lack of --replace, leaves the first one's
  // level as it was.
  const std::string level = Read(dir.File("songs/song.json"));
  EXPECT_EQ(Invoke({"import", dir.File("song.wav"), "--out", out}).status, 1);
  EXPECT_EQ(Read(dir.File("songs/song.json")), level);
  EXPECT_EQ(Invoke({"import", dir.File("song.wav"), "--out", out, "--replace", "--difficulty", "hard"}).status, 0);
  EXPECT_NE(Read(dir.File("songs/song.json")), "");
  EXPECT_NE(Read(dir.File("songs/song_beats.json")), "") << "the hard chart replaced the easy one";
}

TEST_F(AuthorTest, ImportDrawsItsProgressOnATerminalAndClearsItBeforeTheSummary) {
  std::string error;
  ASSERT_TRUE(testing::WriteBeatSong(dir.File("song.wav"), {.seconds = 31}, error)) << error;
  const Outcome o = Invoke({"import", dir.File("song.wav"), "--out", dir.File("songs")}, true);
  ASSERT_EQ(o.status, 0) << o.err;
  // Each drawing starts with a carriage return and so overwrites the one before it on the same
  // line.
  EXPECT_EQ(o.err.rfind("\rImporting [", 0), 0u) << o.err;
  EXPECT_NE(o.err.find("] 50%"), std::string::npos) << "the bar moves while the song is read";
  EXPECT_NE(o.err.find("\rImporting [##############################] 100%"), std::string::npos);
  // Ending on a carriage return leaves the cursor in the first column, where the summary on the
  // other stream then begins.
  EXPECT_EQ(o.err.substr(o.err.size() - 1), "\r") << "the bar is wiped before the summary line";
  EXPECT_EQ(o.out.rfind("song: 120.0 BPM", 0), 0u) << o.out;
}

TEST_F(AuthorTest, UpdateRangesRefusesALevelTheUserMadeReadOnlyAndLeavesItUnchanged) {
  const std::string text = R"({"name": "One", "music": "Song", "level": 0, "beatTime": 0.1, "timeRange": [0, 4],
  "danceSections": [{"time": 1, "speed": 1, "dance": 0}], "cameraSections": [{"name": "F", "time": 1}]})";
  const std::string file = Level(text);
  // Renaming a new file over an old one needs write permission on the folder, not on the file, so
  // mode 0444 alone would not stop such a write; the command has to look at the mode itself.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  const Outcome o = Invoke({"--assets", dir.Path(), "update-ranges", file});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find(file + ": is read-only"), std::string::npos) << o.out;
  EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << o.out;
  EXPECT_EQ(Read(file), text);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST(AuthorWrite, AWriteInterruptedBeforeTheRenameLeavesTheOldLevelWholeAndReadable) {
  ScratchDir dir;
  const std::string path = dir.File("level.json");
  std::string error;
  ASSERT_TRUE(detail::WriteFileAtomically(path, "{\"name\": \"old\"}\n", error)) << error;
  {
    // The fault is confined to this block, so it affects the second write and not the one that set
    // up the old level.
    testing::ReplaceFault fault(EIO);
    EXPECT_FALSE(detail::WriteFileAtomically(path, "{\"name\": \"new\"}\n", error));
  }
  EXPECT_NE(error.find("the file is unchanged"), std::string::npos) << error;
  EXPECT_EQ(Read(path), "{\"name\": \"old\"}\n");
  // The distance between the iterators is the number of entries: the level alone, with no
  // temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

TEST(AuthorWrite, AFailedWriteLeavesNoFileBehind) {
  ScratchDir dir;
  std::string error;
  // The parent folder does not exist and is not created for the caller; the write reports failure
  // instead.
  EXPECT_FALSE(detail::WriteFileAtomically(dir.File("missing/level.json"), "{}\n", error));
  EXPECT_NE(error.find("the file is unchanged"), std::string::npos) << error;
  EXPECT_TRUE(detail::WriteFileAtomically(dir.File("level.json"), "{}\n", error)) << error;
  EXPECT_EQ(Read(dir.File("level.json")), "{}\n");
}

TEST(AuthorWrite, AWriteRemovesTheTemporaryFilesAKilledWriteOfTheSameFileLeft) {
  ScratchDir dir;
  const std::string file = dir.Write("level.json", Bytes("{}\n"));
  // A leftover is recognised by its whole name: a dot, the target's file name, ".partial-" and
  // twelve hexadecimal digits.
  const std::vector<std::string> leftovers = {".level.json.partial-0123456789ab", ".level.json.partial-ffffffffffff"};
  // Each of these breaks one part of that pattern: another target's name, a suffix that is not
  // hexadecimal, and no leading dot. Removing them would delete files that belong to something
  // else.
  const std::vector<std::string> others = {".other.json.partial-0123456789ab", ".level.json.partial-notmine",
                                           "level.json.partial-0123456789ab"};
  for (const auto& name : leftovers) dir.Write(name, Bytes("half"));
  for (const auto& name : others) dir.Write(name, Bytes("kept"));
  std::string error;
  ASSERT_TRUE(detail::WriteFileAtomically(file, "{\"a\": 1}\n", error)) << error;
  for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(dir.File(name))) << name;
  for (const auto& name : others) EXPECT_TRUE(fs::exists(dir.File(name))) << name;
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path())) ++files;
  // The level and the three files kept make 4.
  EXPECT_EQ(files, 1 + others.size()) << "the write left no temporary of its own";
}

}  // namespace
}  // namespace procession
