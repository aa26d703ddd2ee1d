/*
 * Exercises the integer settings store and the static Settings facade against real files. Fixture
 * tests work in a temporary folder of their own, and a second store opened on the same path is the
 * usual proof that a value reached the disk rather than just the first store's memory. A
 * LogCapture is made before the store it watches, because the constructor already reads the file
 * and may warn. The current store, the file override and the environment variable belong to the
 * whole process, so a test that sets one puts it back before it ends.
 */
#include "platform/io/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/engine.h"
#include "support/replace_fault.h"

namespace procession {
namespace {

namespace fs = std::filesystem;

// Reads in binary so comparisons are byte for byte. A file that cannot be opened gives an empty
// string, so a test that expects text also fails when the file is missing.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces whatever the file held. The stream closes when the function returns, so the bytes are
// out before a store opens the file.
void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// Lists the direct entries of a folder, links and subfolders included. The iterator's order is
// unspecified, so the names are sorted to compare against a fixed list; an exact match also shows
// that no stray temporary or set-aside file exists.
std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and `pattern`
    // holds the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "procession-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    file = folder / "settings.json";
  }
  // Takes nested folders, pipes and links along; a link is removed itself, not followed.
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
  fs::path file;
};

TEST_F(SettingsStoreTest, MissingFileGivesDefaultsWithoutWarning) {
  LogCapture log;
  SettingsStore store(file);
  EXPECT_EQ(store.GetInt("level", 0), 0);
  // A second fallback for the same key shows that the first read did not store its default.
  EXPECT_EQ(store.GetInt("level", 3), 3);
  EXPECT_FALSE(store.HasInt("level"));
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(SettingsStoreTest, WrittenValuesReadBackFromANewStoreAsSortedReadableJson) {
  {
    SettingsStore store(file);
    ASSERT_TRUE(store.SetInt("level", 2));
    ASSERT_TRUE(store.SetInt("audio", -7));
    // Setting a key again replaces its value, so the file below has one "level", with 3.
    ASSERT_TRUE(store.SetInt("level", 3));
    EXPECT_EQ(store.GetInt("level", 0), 3);
  }
  // "level" was set first, yet "audio" comes first: keys are written in sorted order, indented by
  // two spaces, with a newline at the end.
  EXPECT_EQ(ReadText(file), "{\n  \"audio\": -7,\n  \"level\": 3\n}\n");
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"settings.json"});  // no temporary left

  SettingsStore reopened(file);
  EXPECT_EQ(reopened.GetInt("level", 0), 3);
  EXPECT_EQ(reopened.GetInt("audio", 0), -7);
  ASSERT_TRUE(reopened.DeleteKey("audio"));
  EXPECT_EQ(ReadText(file), "{\n  \"level\": 3\n}\n");
}

// Collects a revision after each change, from three stores, then looks for duplicates. The numbers
// need to differ from each other; the test does not ask that they grow.
TEST_F(SettingsStoreTest, TheRevisionChangesWithEveryChangeAndNeverRepeatsAcrossStores) {
  SettingsStore store(file);
  std::vector<uint64_t> seen{store.Revision()};
  const uint64_t unchanged = store.Revision();
  store.GetInt("level", 0);
  EXPECT_EQ(store.Revision(), unchanged) << "reading changes nothing";
  store.SetInt("level", 1);
  seen.push_back(store.Revision());
  store.DeleteKey("level");
  seen.push_back(store.Revision());
  // The file holds what the store already has, yet a reload still counts as a change.
  store.Reload();
  seen.push_back(store.Revision());
  SettingsStore other(file);
  seen.push_back(other.Revision());
  SettingsStore memory("");
  seen.push_back(memory.Revision());
  memory.SetInt("level", 1);
  seen.push_back(memory.Revision());
  memory.RaiseInts({{"best", 3}});  // a store with no file saves nothing, yet its values changed
  seen.push_back(memory.Revision());
  const uint64_t raised = memory.Revision();
  // The store holds 3 for "best", so raising it to 2 changes nothing and the revision must stay.
  memory.RaiseInts({{"best", 2}});
  EXPECT_EQ(memory.Revision(), raised) << "nothing raised, nothing changed";
  // Sorting brings equal revisions side by side, where adjacent_find sees them. It works on a
  // copy, so `seen` keeps the order of the steps.
  std::vector<uint64_t> sorted = seen;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "no two revisions alike";
}

TEST_F(SettingsStoreTest, IntLimitsRoundTrip) {
  {
    SettingsStore store(file);
    // INT_MIN has no positive counterpart in int, so reading the digits as an int and negating
    // them afterwards would overflow.
    ASSERT_TRUE(store.SetInt("low", INT_MIN));
    ASSERT_TRUE(store.SetInt("high", INT_MAX));
  }
  SettingsStore reopened(file);
  EXPECT_EQ(reopened.GetInt("low", 0), INT_MIN);
  EXPECT_EQ(reopened.GetInt("high", 0), INT_MAX);
}

TEST_F(SettingsStoreTest, WriteCreatesMissingFolders) {
  // Neither "a" nor "b" exists yet, so the save has to create two levels before it can write.
  fs::path nested = folder / "a" / "b" / "settings.json";
  SettingsStore store(nested);
  ASSERT_TRUE(store.SetInt("level", 1));
  EXPECT_EQ(SettingsStore(nested).GetInt("level", 0), 1);
}

TEST_F(SettingsStoreTest, StaleTemporaryFileDoesNotHideLastGoodValue) {
  ASSERT_TRUE(SettingsStore(file).SetInt("level", 2));
  // A crash after the temporary file was written but before it replaced the real one.
  WriteText(folder / "settings.json.tmp", "{\"level\": 9");

  LogCapture log;
  SettingsStore store(file);
  EXPECT_EQ(store.GetInt("level", 0), 2);
  EXPECT_TRUE(log.Lines().empty());

  // The next save has to get past the leftover temporary file, and the listing below shows that it
  // is gone afterwards.
  ASSERT_TRUE(store.SetInt("level", 3));
  EXPECT_EQ(SettingsStore(file).GetInt("level", 0), 3);
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"settings.json"});
}

struct BadFileCase {
  const char* name;
  std::string text;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class SettingsBadFileTest : public SettingsStoreTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(SettingsBadFileTest, GivesDefaultsOneWarningAndKeepsTheFileBeside) {
  const std::string bad = GetParam().text;
  // The bad text must be in place before the store is constructed, since that is when the file is
  // read and set aside.
  WriteText(file, bad);

  LogCapture log;
  SettingsStore store(file);
  EXPECT_EQ(store.GetInt("level", 5), 5);
  // Stops here on a wrong count, because the next line indexes the first entry.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
  EXPECT_TRUE(log.Contains(file.string()));
  EXPECT_TRUE(log.Contains("settings.json.bad-1"));

  // The bad file is renamed, not copied: nothing remains at the original path until the next save.
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"settings.json.bad-1"});
  EXPECT_EQ(ReadText(folder / "settings.json.bad-1"), bad);

  // The store works on from the defaults, and saving does not touch the kept file.
  ASSERT_TRUE(store.SetInt("level", 1));
  EXPECT_EQ(SettingsStore(file).GetInt("level", 0), 1);
  EXPECT_EQ(ReadText(folder / "settings.json.bad-1"), bad);
}

// An empty file counts as bad here, while a store opened with SettingsOrigin::Named accepts one.
// The "\x7f" literal is split from "ELF" because a hex escape takes in every hex digit that
// follows, and E is one. The lambda turns the case name into the test name, so names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, SettingsBadFileTest,
                         ::testing::Values(BadFileCase{"Truncated", "{\n  \"level\": 2"},
                                           BadFileCase{"CutInsideKey", "{\"lev"}, BadFileCase{"Empty", ""},
                                           BadFileCase{"Garbage",
                                                       "\x7f"
                                                       "ELF\x02\x01"},
                                           BadFileCase{"NotUtf8", "{\"l\xff\": 1}"},
                                           BadFileCase{"ArrayNotObject", "[1, 2]"}, BadFileCase{"BareNumber", "2"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SettingsStoreTest, KeptBadFileNeverOverwritesAnEarlierOne) {
  // Numbers 1 and 2 are taken, so the store has to move on to the first free one, 3.
  WriteText(folder / "settings.json.bad-1", "first");
  WriteText(folder / "settings.json.bad-2", "second");
  WriteText(file, "{broken");

  LogCapture log;
  SettingsStore store(file);
  EXPECT_TRUE(log.Contains("settings.json.bad-3"));
  EXPECT_EQ(ReadText(folder / "settings.json.bad-1"), "first");
  EXPECT_EQ(ReadText(folder / "settings.json.bad-2"), "second");
  EXPECT_EQ(ReadText(folder / "settings.json.bad-3"), "{broken");
}

TEST_F(SettingsStoreTest, NonIntValuesReadAsDefaultWithOneWarningEachAndSurviveWrites) {
  // Holds one value of each kind that GetInt must refuse, plus "negative", which is a proper int.
  // 3000000000 is above INT_MAX (2147483647) and -3000000000 is below INT_MIN. 2.0 is refused
  // although it is a whole number, because it is written as a fraction.
  WriteText(file,
            "{\"big\": 3000000000, \"fraction\": 2.5, \"level\": \"two\", \"list\": [1], \"low\": -3000000000,"
            " \"negative\": -4, \"nothing\": null, \"whole\": 2.0}");
  LogCapture log;
  SettingsStore store(file);
  EXPECT_TRUE(log.Lines().empty());  // values are judged when read

  for (const char* key : {"big", "fraction", "level", "list", "low", "nothing", "whole"}) {
    SCOPED_TRACE(key);
    // Clearing here makes the count below belong to this key alone: two reads and one HasInt
    // together give one warning.
    log.Clear();
    EXPECT_EQ(store.GetInt(key, 11), 11);
    // A different fallback comes back as given, so the first one was not remembered as the value.
    EXPECT_EQ(store.GetInt(key, 12), 12);
    EXPECT_FALSE(store.HasInt(key));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    EXPECT_TRUE(log.Contains(std::string("\"") + key + "\""));
  }
  EXPECT_EQ(store.GetInt("negative", 0), -4);

  // Writing another key keeps the hand-edited values as they were; writing the key replaces it.
  ASSERT_TRUE(store.SetInt("other", 1));
  ASSERT_TRUE(store.SetInt("level", 2));
  SettingsStore reopened(file);
  EXPECT_EQ(reopened.GetInt("level", 0), 2);
  EXPECT_EQ(reopened.GetInt("negative", 0), -4);
  EXPECT_NE(ReadText(file).find("\"fraction\": 2.5"), std::string::npos);
  // The list keeps its value but not its layout: "[1]" is written back over three lines, in the
  // store's own indentation.
  EXPECT_NE(ReadText(file).find("\"list\": [\n    1\n  ]"), std::string::npos);
}

TEST_F(SettingsStoreTest, FailedWriteKeepsTheSessionValueAndTheOldFile) {
  // A plain file where the folder should be: no account, root included, can write below it.
  fs::path blocker = folder / "blocker";
  WriteText(blocker, "not a folder");
  // The parent of this path is a plain file, so the folder can neither be created nor entered.
  fs::path inside = blocker / "settings.json";

  LogCapture log;
  SettingsStore store(inside);
  EXPECT_FALSE(store.SetInt("level", 2));
  // The value stays readable in this store although SetInt reported failure; the return value
  // speaks of the disk.
  EXPECT_EQ(store.GetInt("level", 0), 2);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains(inside.string()));
  EXPECT_EQ(ReadText(blocker), "not a folder");
}

TEST_F(SettingsStoreTest, SaveInterruptedBeforeTheRenameKeepsTheOldFileWholeAndReadable) {
  {
    SettingsStore first(file);
    ASSERT_TRUE(first.SetInt("level", 2));
    ASSERT_TRUE(first.SetInt("volume", 7));
  }
  // Taken before the failing save, so the later comparison covers the whole file and not just
  // single keys.
  const std::string before = ReadText(file);
  SettingsStore store(file);
  {
    LogCapture log;
    // While `fault` lives, putting the finished file in place fails with EIO. The block ends
    // before the later save, which has to succeed.
    testing::ReplaceFault fault(EIO);
    EXPECT_FALSE(store.SetInt("level", 5));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(file.string()));
  }
  EXPECT_EQ(store.GetInt("level", 0), 5) << "the session keeps its value";
  EXPECT_EQ(ReadText(file), before);
  EXPECT_FALSE(fs::exists(file.string() + ".tmp")) << "no temporary file left";
  {
    SettingsStore reopened(file);
    EXPECT_EQ(reopened.GetInt("level", 0), 2);
    EXPECT_EQ(reopened.GetInt("volume", 0), 7);
  }
  // The next save carries the value the interrupted one lost.
  ASSERT_TRUE(store.SetInt("volume", 8));
  SettingsStore after(file);
  // Just "volume" was set after the failure, yet 5 arrives as well: a key whose save failed stays
  // pending and goes out with the next save.
  EXPECT_EQ(after.GetInt("level", 0), 5);
  EXPECT_EQ(after.GetInt("volume", 0), 8);
}

TEST_F(SettingsStoreTest, FolderAtTheFilePathIsLeftAloneAndNeverWritten) {
  fs::create_directory(file);
  // A file inside makes it visible if the folder were emptied or replaced.
  WriteText(file / "keep", "x");

  LogCapture log;
  SettingsStore store(file);
  EXPECT_EQ(store.GetInt("level", 4), 4);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  // Unlike a damaged file, the folder is not renamed to make room, so the save has nowhere to go
  // and fails.
  EXPECT_FALSE(store.SetInt("level", 1));
  EXPECT_EQ(ReadText(file / "keep"), "x");
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsStoreTest, OutOfRangeNumberIsThatKeysDefaultAndIsWrittenBackAsItWas) {
  // 1e400 is beyond the largest double, about 1.8e308. Held as a double it would turn into
  // infinity and could not be written back, so its original text has to survive loading.
  WriteText(file, "{\"AudioBufferFrames\": 1e400, \"level\": 3}");
  LogCapture log;
  SettingsStore store(file);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(store.GetInt("level", 0), 3);
  EXPECT_EQ(store.GetInt("AudioBufferFrames", 512), 512);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains("1e400"));
  // Saving another key rewrites the whole file, which puts the unreadable number through the
  // writer.
  ASSERT_TRUE(store.SetInt("other", 1));
  EXPECT_NE(ReadText(file).find("\"AudioBufferFrames\": 1e400"), std::string::npos) << ReadText(file);
}

// A file that the user named, with contents that are not settings.
struct NamedFileCase {
  const char* name;
  std::string text;  // empty with `folder`: a folder stands at the path
  bool folder = false;
};
void PrintTo(const NamedFileCase& c, std::ostream* os) { *os << c.name; }

class SettingsNamedFileTest : public SettingsStoreTest, public ::testing::WithParamInterface<NamedFileCase> {};

// A named file may be something else entirely, so it gets different treatment from the default
// file: no rename to ".bad-1" and no save over it. Both the free check function and the facade
// must refuse it, with a message on one line that names the path.
TEST_P(SettingsNamedFileTest, ThatIsNotASettingsFileIsRefusedAndNeverMovedOrWritten) {
  const fs::path named = folder / "notes.txt";
  if (GetParam().folder)
    fs::create_directory(named);
  else
    WriteText(named, GetParam().text);

  std::string error;
  EXPECT_FALSE(CheckNamedSettingsFile(named, error));
  EXPECT_NE(error.find(named.string()), std::string::npos) << error;
  EXPECT_NE(error.find("not a settings file"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;

  Settings::SetFileOverride(named);
  EXPECT_FALSE(Settings::CheckNamedFile(error));
  {
    // Should a program go on regardless, the store keeps its hands off the file.
    LogCapture log;
    // The store is opened under the override here, after the capture began, so its warning is
    // counted.
    SettingsStore& store = Settings::Current();
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_FALSE(store.SetInt("level", 1));
    EXPECT_EQ(store.GetInt("level", 0), 1);
  }
  // Clears the override before the fixture deletes the folder; otherwise later tests would inherit
  // a path that no longer exists.
  Settings::SetFileOverride({});
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"notes.txt"});
  // The folder case has no text to compare; the listing above already shows that it is still
  // there.
  if (!GetParam().folder) {
    EXPECT_EQ(ReadText(named), GetParam().text);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsNamedFileTest,
                         ::testing::Values(NamedFileCase{"PlainText", "buy milk\n"},
                                           NamedFileCase{"JsonList", "[1, 2]"},
                                           NamedFileCase{"CutShort", "{\"level\": 2"},
                                           NamedFileCase{"Folder", "", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SettingsStoreTest, NamedFileThatIsMissingEmptyOrValidIsAccepted) {
  std::string error;
  // A missing file is fine, since the first save can create it.
  EXPECT_TRUE(CheckNamedSettingsFile(folder / "new.json", error));
  WriteText(folder / "empty.json", "");
  EXPECT_TRUE(CheckNamedSettingsFile(folder / "empty.json", error));
  // SettingsOrigin::Named matters here: opened without it, an empty file is set aside as damaged.
  SettingsStore empty(folder / "empty.json", SettingsOrigin::Named);
  EXPECT_TRUE(empty.SetInt("level", 2));
  EXPECT_EQ(SettingsStore(folder / "empty.json").GetInt("level", 0), 2);
  EXPECT_TRUE(CheckNamedSettingsFile(folder / "empty.json", error));
}

TEST_F(SettingsStoreTest, FileThatCannotBeReadIsNeitherMovedNorWritten) {
  // Root reads any file, so a named pipe and a link loop stand in for a file that cannot be read.
  ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
  // The link points at itself, so following it ends in an error rather than at a file.
  fs::create_symlink("loop.json", folder / "loop.json");
  for (const fs::path& path : {file, folder / "loop.json"}) {
    SCOPED_TRACE(path.string());
    LogCapture log;
    // Opening a pipe to read normally blocks until a writer appears, and none does here. The store
    // must notice what the path is, or the test would hang.
    SettingsStore store(path);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    EXPECT_TRUE(log.Contains("will not be saved"));
    EXPECT_FALSE(store.SetInt("level", 3));
    EXPECT_EQ(store.GetInt("level", 0), 3);
  }
  // A save that renamed a temporary file over the path would have left a regular file here instead
  // of the pipe.
  EXPECT_TRUE(fs::is_fifo(file));
  EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"loop.json", "settings.json"}));
}

TEST_F(SettingsStoreTest, SymlinkedFileIsSavedThroughTheLink) {
  fs::create_directory(folder / "real");
  WriteText(folder / "real" / "settings.json", "{\"kept\": 1}");
  // The target is relative to the folder that holds the link, not to the working directory.
  fs::create_symlink("real/settings.json", file);
  SettingsStore store(file);
  ASSERT_TRUE(store.SetInt("level", 2));
  // Renaming a new file over `file` would replace the link itself, so the save has to replace the
  // file behind it.
  EXPECT_TRUE(fs::is_symlink(file));
  SettingsStore target(folder / "real" / "settings.json");
  EXPECT_EQ(target.GetInt("kept", 0), 1);
  EXPECT_EQ(target.GetInt("level", 0), 2);
}

// Both stores open before the file exists, so neither knows of the other's keys. Traced on disk:
// a=1, then a=1 and b=2, then b=2, then b=2 and c=3. Each save must therefore merge its own
// changes into the current file instead of writing out its whole memory.
TEST_F(SettingsStoreTest, TwoCopiesSavingKeepEachOthersKeys) {
  SettingsStore first(file);
  SettingsStore second(file);
  ASSERT_TRUE(first.SetInt("a", 1));
  ASSERT_TRUE(second.SetInt("b", 2));
  ASSERT_TRUE(first.DeleteKey("a"));
  ASSERT_TRUE(first.SetInt("c", 3));
  SettingsStore reopened(file);
  EXPECT_FALSE(reopened.HasInt("a"));
  EXPECT_EQ(reopened.GetInt("b", 0), 2);
  EXPECT_EQ(reopened.GetInt("c", 0), 3);

  // At the same time, every save of both copies succeeds and every key lands.
  constexpr int kSaves = 40;
  // Each thread opens a store of its own, so the two meet at the file and not in shared memory.
  // SetInt stands before the && so that it still runs after an earlier failure.
  auto saver = [&](const std::string& prefix, bool& allSaved) {
    SettingsStore copy(file);
    allSaved = true;
    for (int i = 0; i < kSaves; ++i) allSaved = copy.SetInt(prefix + std::to_string(i), i) && allSaved;
  };
  bool savedX = false, savedY = false;
  std::thread x(saver, "x", std::ref(savedX));
  std::thread y(saver, "y", std::ref(savedY));
  // Both joins come before the flags are read, since the threads write them without a lock.
  x.join();
  y.join();
  EXPECT_TRUE(savedX);
  EXPECT_TRUE(savedY);
  SettingsStore after(file);
  for (int i = 0; i < kSaves; ++i) {
    // The fallback of -1 tells a lost key apart from the first key, whose stored value is 0.
    EXPECT_EQ(after.GetInt("x" + std::to_string(i), -1), i);
    EXPECT_EQ(after.GetInt("y" + std::to_string(i), -1), i);
  }
}

TEST_F(SettingsStoreTest, RaisedValuesNeverGoDownAndKeepTheLargerOfTwoCopies) {
  // Both copies are opened while there is no file, so `second` learns of the 5 just when it saves.
  SettingsStore first(file);
  SettingsStore second(file);
  ASSERT_TRUE(first.RaiseInts({{"best", 5}, {"combo", 9}}));
  ASSERT_TRUE(second.RaiseInts({{"best", 3}, {"other", 1}}));  // its 3 is below the file's 5 by the save
  SettingsStore reopened(file);
  EXPECT_EQ(reopened.GetInt("best", 0), 5);
  EXPECT_EQ(reopened.GetInt("combo", 0), 9);
  EXPECT_EQ(reopened.GetInt("other", 0), 1);
  EXPECT_EQ(second.GetInt("best", 0), 5) << "the copy now holds what the file holds";

  const std::string before = ReadText(file);
  // Having nothing to raise counts as success: the return value says whether the values are kept,
  // not whether a write took place.
  EXPECT_TRUE(first.RaiseInts({{"best", 4}}));
  EXPECT_EQ(ReadText(file), before) << "nothing to raise: no write";
  EXPECT_TRUE(first.RaiseInts({{"best", 7}}));
  EXPECT_EQ(SettingsStore(file).GetInt("best", 0), 7);
  LogCapture log;
  EXPECT_FALSE(first.RaiseInts({{"bad\xff", 1}}));
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(SettingsStoreTest, AStoreBesideTheCurrentOneLivesInItsFolderAndFollowsIt) {
  SettingsStore current(file);
  // The facade keeps the address it is given, so `current` has to live until another store is
  // chosen.
  Settings::SetCurrent(&current);
  SettingsStore& scores = Settings::Beside("scores.json");
  EXPECT_EQ(scores.Path(), folder / "scores.json");
  ASSERT_TRUE(scores.SetInt("x", 1));
  EXPECT_EQ(&Settings::Beside("scores.json"), &scores) << "kept while the current store stays";
  EXPECT_EQ(SettingsStore(folder / "scores.json").GetInt("x", 0), 1);

  SettingsStore memory{fs::path()};
  // Changing the current store changes what Beside returns for the same name; `scores` is not used
  // past this point.
  Settings::SetCurrent(&memory);
  SettingsStore& inMemory = Settings::Beside("scores.json");
  EXPECT_TRUE(inMemory.Path().empty()) << "settings in memory keep their neighbours in memory too";
  EXPECT_FALSE(inMemory.HasInt("x"));
  // `memory` is a local, so the facade must let go of it before the test returns.
  Settings::SetCurrent(nullptr);
}

// A copy of the game killed at any moment of its saves leaves the settings file and the scores file
// beside it each whole: the old contents or the new, never a part, never a damaged file.
TEST_F(SettingsStoreTest, KilledDuringSavesLeavesBothFilesWhole) {
  // The wait before the kill grows from 3 ms in round 0 to 30.5 ms in round 11, to hit the saves
  // at different moments. The files carry over from one round to the next.
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SettingsStore settings(file);
      Settings::SetCurrent(&settings);
      SettingsStore& scores = Settings::Beside("scores.json");
      // Runs until the parent kills it. The child must not leave this loop, or it would go on
      // running the test program as a second copy.
      for (int i = 1;; ++i) {
        settings.SetInt("level", i);
        scores.RaiseInts({{"Level/Classic/Percent", i}, {"Level/Classic/Combo", i}, {"Level/Classic/Rank", i}});
      }
    }
    ::usleep(static_cast<useconds_t>(3000 + 2500 * round));
    // SIGKILL cannot be caught, so the child gets no chance to finish a write or run a destructor.
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    // Waits until the child is really gone before the files are opened, so no save is still under
    // way.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    LogCapture log;
    SettingsStore settings(file);
    SettingsStore scores(folder / "scores.json");
    EXPECT_TRUE(log.Lines().empty()) << "round " << round << ": " << (log.Lines().empty() ? "" : log.Lines()[0].text);
    // How far the child got is unknown, so the three keys are compared with each other. Each new
    // child starts again from 1, but raised values do not drop, so the keys still agree on an
    // earlier round's number.
    const int percent = scores.GetInt("Level/Classic/Percent", 0);
    EXPECT_EQ(scores.GetInt("Level/Classic/Combo", 0), percent) << "one save lays all its keys or none";
    EXPECT_EQ(scores.GetInt("Level/Classic/Rank", 0), percent);
    for (const std::string& name : FolderNames(folder)) EXPECT_EQ(name.find(".bad-"), std::string::npos) << name;
  }
  EXPECT_TRUE(SettingsStore(file).HasInt("level")) << "some save finished";
}

TEST_F(SettingsStoreTest, KeyThatIsNotUtf8IsRefusedAndLaterWritesStillWork) {
  SettingsStore store(file);
  LogCapture log;
  // The byte 0xFF cannot occur in UTF-8. The key must not linger in memory either, or it would
  // spoil the saves that follow.
  EXPECT_FALSE(store.SetInt("bad\xff", 1));
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  ASSERT_TRUE(store.SetInt("level", 2));
  EXPECT_EQ(SettingsStore(file).GetInt("level", 0), 2);
}

TEST_F(SettingsStoreTest, EmptyPathKeepsValuesInMemoryOnly) {
  SettingsStore store{fs::path()};
  EXPECT_TRUE(store.SetInt("level", 2));
  EXPECT_EQ(store.GetInt("level", 0), 2);
}

// Sources are tried from left to right. A null pointer stands for a variable that is not set and
// "" for one set to nothing; both are passed over. With no usable source the result is an empty
// path, which a store treats as memory only.
TEST(ResolveSettingsPath, FirstGivenSourceWins) {
  struct Case {
    const char* overridePath;
    const char* environment;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // clang-format off
  const Case cases[] = {
      {"/opt/s.json", "/env/s.json", "/xdg", "/home/u", "/opt/s.json"},
      {"", "/env/s.json", "/xdg", "/home/u", "/env/s.json"},
      {"", "", "/xdg", "/home/u", "/xdg/procession/settings.json"},
      {"", nullptr, nullptr, "/home/u", "/home/u/.local/share/procession/settings.json"},
      // A relative XDG_DATA_HOME is invalid and ignored.
      {"", nullptr, "relative/data", "/home/u", "/home/u/.local/share/procession/settings.json"},
      {"", "", "", "", ""},
      {"", nullptr, nullptr, nullptr, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(ResolveSettingsPath(c.overridePath, c.environment, c.xdg, c.home), fs::path(c.expected));
  }
}

TEST_F(SettingsStoreTest, FacadeUsesTheCurrentStoreAndTheFileOverride) {
  SettingsStore store(file);
  // Holds because the other tests put the current store back to null.
  EXPECT_EQ(Settings::ChosenCurrent(), nullptr);
  Settings::SetCurrent(&store);
  EXPECT_EQ(Settings::ChosenCurrent(), &store);
  EXPECT_TRUE(Settings::SetInt("level", 2));
  EXPECT_EQ(Settings::GetInt("level"), 2);
  EXPECT_EQ(store.GetInt("level", 0), 2);
  Settings::SetCurrent(nullptr);
  EXPECT_EQ(Settings::ChosenCurrent(), nullptr);

  fs::path chosen = folder / "chosen.json";
  Settings::SetFileOverride(chosen);
  // With no store chosen, the override decides both the default path and the file of the store
  // that Current opens.
  EXPECT_EQ(Settings::DefaultPath(), chosen);
  EXPECT_EQ(Settings::Current().Path(), chosen);
  EXPECT_TRUE(Settings::SetInt("level", 3));
  EXPECT_EQ(SettingsStore(chosen).GetInt("level", 0), 3);
  Settings::SetFileOverride({});
}

TEST_F(SettingsStoreTest, EnvironmentVariableChoosesTheFileWhenNoOverride) {
  const char* previous = std::getenv("PROCESSION_SETTINGS");
  // Copies the text because the setenv call below may invalidate the pointer that getenv returned.
  std::string saved = previous ? previous : "";
  fs::path chosen = folder / "from-env.json";
  ::setenv("PROCESSION_SETTINGS", chosen.c_str(), 1);
  EXPECT_EQ(Settings::DefaultPath(), chosen);
  // Unset and empty are told apart, so the variable is left just as it was found.
  if (previous)
    ::setenv("PROCESSION_SETTINGS", saved.c_str(), 1);
  else
    ::unsetenv("PROCESSION_SETTINGS");
}

}  // namespace
}  // namespace procession
