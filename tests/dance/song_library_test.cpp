/*
 * Tests listing and deleting the player's own songs in a folder on disk. The fixture creates a
 * temporary root with a settings store, and both the songs folder and the personal bests file are
 * found through that store. Tests write song files, act through the library and then load the
 * folder again, so the files themselves are the evidence. Deletion is checked from two sides:
 * files and bests go together when it succeeds, and the song still loads after it is refused.
 */
#include "dance/song_library.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "dance/personal_bests.h"
#include "platform/core/engine.h"
#include "platform/io/settings.h"
#include "support/song_fixtures.h"

namespace procession {
namespace {

namespace fs = std::filesystem;

class SongLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "procession-songs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    settings = std::make_unique<SettingsStore>(root / "settings.json");
    Settings::SetCurrent(settings.get());
    // Asked for only after the store is current, because the folder's place is derived from the
    // settings file.
    songs = SongLibrary::Folder();
  }
  // The songs folder is made writable again before the clean-up, since a test that stopped while
  // it was read-only would leave files that cannot be removed.
  void TearDown() override {
    Settings::SetCurrent(nullptr);
    settings.reset();
    ::chmod(songs.c_str(), 0755);
    fs::remove_all(root);
  }
  // A failed assertion in here returns from this helper only; the calling test carries on with the
  // failure recorded.
  void Song(const std::string& name, const std::string& title) {
    std::string error;
    ASSERT_TRUE(testing::WriteSongFiles(songs, name, title, error)) << error;
  }
  // Loads from disk on each call, so it shows what is there now and only the songs the loader
  // accepts.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& song : SongLibrary::Load(songs, &cameras)) names.push_back(song->song);
    return names;
  }

  Engine engine;
  fs::path root, songs;
  std::unique_ptr<SettingsStore> settings;
  std::vector<std::string> cameras = {"M", "F"};
};

TEST(SongLibraryFolder, IsBesideTheSettingsFileAndNoneWhileTheyAreInMemory) {
  // An empty path makes a store that lives in memory and has no folder, so there is no place for
  // songs beside it.
  SettingsStore memory{fs::path()};
  Settings::SetCurrent(&memory);
  EXPECT_TRUE(SongLibrary::Folder().empty()) << "a run without a settings file never reads the player's songs";
  SettingsStore named{fs::path("/data/p/settings.json")};
  Settings::SetCurrent(&named);
  EXPECT_EQ(SongLibrary::Folder(), fs::path("/data/p/songs"));
  Settings::SetCurrent(nullptr);
}

TEST_F(SongLibraryTest, ListsTheAcceptedSongsByNameAndSkipsTheRest) {
  EXPECT_TRUE(Names().empty()) << "no folder yet";
  Song("walk", "Zed");
  Song("anthem", "Anthem");
  Song("broken", "Broken");
  // Without its beat sheet the song is incomplete and must be left out, while the two others still
  // load.
  fs::remove(songs / "broken_beats.json");                          // not a song the loader takes
  fs::create_directory(songs / ".anthem.import");                   // an importer's staging folder
  std::ofstream(songs / ".anthem.import" / "anthem.json") << "{}";  // never looked into
  std::ofstream(songs / "notes.txt") << "a file of the player's";
  const auto loaded = SongLibrary::Load(songs, &cameras);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0]->song, "anthem");
  EXPECT_EQ(loaded[1]->song, "walk");
  EXPECT_EQ(loaded[1]->name, "Zed");
  EXPECT_EQ(loaded[1]->level, -1);
  EXPECT_TRUE(SongLibrary::Load(fs::path(), &cameras).empty());
}

TEST_F(SongLibraryTest, DeletingTakesTheWholeSongAndItsBestsAndLeavesTheOthers) {
  Song("walk", "Walk");
  Song("anthem", "Walk");  // the same title: bests are still the song's own
  // The key for a song's bests is made from its file name here; the title is left unset.
  DanceData walk;
  walk.song = "walk";
  DanceData anthem;
  anthem.song = "anthem";
  PersonalBests::Record(PersonalBests::LevelKey(walk), Judging::Classic, {"S", 10000, 4});
  PersonalBests::Record(PersonalBests::LevelKey(walk), Judging::Precise, {"A", 9500, 4});
  PersonalBests::Record(PersonalBests::LevelKey(anthem), Judging::Classic, {"B", 8500, 2});
  // The plain title is a different key from the one LevelKey gives for the song, so this record
  // must outlive the deletion.
  PersonalBests::Record("Walk", Judging::Classic, {"C", 7500, 1});  // a game level of that name

  std::string error;
  ASSERT_TRUE(SongLibrary::Delete(songs, "walk", error)) << error;
  EXPECT_EQ(Names(), std::vector<std::string>{"anthem"});
  // The last name is a hidden leftover of the deletion, which must not stay behind after success.
  for (const char* file : {"walk.json", "walk_beats.json", "walk.ogg", ".walk.delete"})
    EXPECT_FALSE(fs::exists(songs / file)) << file;
  EXPECT_FALSE(PersonalBests::Get(PersonalBests::LevelKey(walk), Judging::Classic));
  EXPECT_FALSE(PersonalBests::Get(PersonalBests::LevelKey(walk), Judging::Precise));
  ASSERT_TRUE(PersonalBests::Get(PersonalBests::LevelKey(anthem), Judging::Classic));
  ASSERT_TRUE(PersonalBests::Get("Walk", Judging::Classic)) << "the game level's bests are untouched";
  EXPECT_EQ(PersonalBests::Get("Walk", Judging::Classic)->rank, "C");
}

TEST_F(SongLibraryTest, ARefusedDeletionKeepsTheSongWhole) {
  Song("walk", "Walk");
  struct Case {
    const char* name;
    const char* expected;
  };
  // The first name is well formed but has no file. The others are refused as names: one climbs out
  // of the folder, one starts with a dot as hidden entries do, and one is empty.
  const Case cases[] = {
      {"gone", "gone.json: no such song"},
      {"../walk", "not a song name"},
      {".walk", "not a song name"},
      {"", "not a song name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(SongLibrary::Delete(songs, c.name, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  if (::geteuid() != 0) {  // root moves files in a folder it may not write to
    ::chmod(songs.c_str(), 0555);
    // With mode 0555 nothing can be created, renamed or removed in the folder, so the deletion has
    // to fail before it has taken any of the song's files.
    std::string error;
    EXPECT_FALSE(SongLibrary::Delete(songs, "walk", error));
    EXPECT_NE(error.find("cannot be made"), std::string::npos) << error;
    ::chmod(songs.c_str(), 0755);
  }
  // The loader drops a song that lacks its beat sheet, so finding it listed shows more than the
  // presence of walk.json.
  EXPECT_EQ(Names(), std::vector<std::string>{"walk"});
}

}  // namespace
}  // namespace procession
