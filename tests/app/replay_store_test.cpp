#include "app/replay_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace procession {
namespace {

namespace fs = std::filesystem;

// The n-th run of a series: every seventh is a win of level n % 3, the rest failures.
Replay NthRun(int n) {
  Replay r;
  r.programVersion = "test";
  r.levelPlace = n % 3;
  r.step = 1.0 / 1024;
  r.settings = {{"Judging", n % 2}};
  r.result.success = n % 7 == 0;
  r.result.hits = n;
  r.result.misses = 100 - n;
  r.result.texts = {"t", "d", "r", "c", "h" + std::to_string(n)};
  return r;
}

class ReplayStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("procession-replays-" + std::to_string(::getpid()));
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::vector<std::string> Names(const fs::path& dir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::vector<std::string> Files(const ReplayStore& store) {
    std::vector<std::string> files;
    for (const auto& e : store.List()) files.push_back(e.file);
    return files;
  }
  static std::string Text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  fs::path folder;
};

TEST_F(ReplayStoreTest, KeepsTheLastTwentyAndTheBestOfEveryLevelAndMode) {
  ReplayStore store(folder);
  std::string error;
  for (int n = 1; n <= 40; ++n) ASSERT_TRUE(store.Save(NthRun(n), error)) << error;
  std::vector<uint64_t> kept;
  for (const auto& e : store.List()) kept.push_back(e.sequence);
  // Runs 21 to 40, and before them the best of each level and mode: the wins 7 (level 1, mode 1)
  // and 14 (level 2, mode 0); levels 0 and 1 in the other modes have their best among the last 20
  // (the wins 21, 28, 35), and level 2 mode 1 too (the most hits: 35 is a win of it).
  std::vector<uint64_t> expected = {7, 14};
  for (uint64_t n = 21; n <= 40; ++n) expected.push_back(n);
  EXPECT_EQ(kept, expected);
  // The folder holds exactly the kept files and the index.
  std::vector<std::string> names = Files(store);
  names.push_back(ReplayStore::kIndexName);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(Names(folder), names);
  const auto best = store.Best(1, 1);
  ASSERT_TRUE(best);
  EXPECT_EQ(best->sequence, 7u);
  Replay read;
  ASSERT_TRUE(ReadReplay(Text(folder / best->file), best->file, read, error)) << error;
  EXPECT_EQ(read, NthRun(7));
}

// A save killed at any moment leaves the index naming the whole set before it or the whole set
// after it, each file whole: the set the same saves made without a kill, up to the last one listed.
TEST_F(ReplayStoreTest, AKillDuringASaveLeavesTheOldSetOrTheNew) {
  constexpr int kSaves = 400;
  for (int delayMs : {3, 11, 23, 47}) {
    SCOPED_TRACE(delayMs);
    fs::remove_all(folder);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ReplayStore store(folder);
      std::string error;
      for (int n = 1; n <= kSaves; ++n) store.Save(NthRun(n), error);
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    const ReplayStore killed(folder);
    const std::vector<ReplayStore::Entry> entries = killed.List();
    const uint64_t last = entries.empty() ? 0 : entries.back().sequence;
    EXPECT_LT(last, static_cast<uint64_t>(kSaves)) << "the kill came after every save";
    const fs::path twin = folder.string() + "-twin";
    fs::remove_all(twin);
    ReplayStore clean(twin);
    std::string error;
    for (uint64_t n = 1; n <= last; ++n) ASSERT_TRUE(clean.Save(NthRun(static_cast<int>(n)), error)) << error;
    EXPECT_EQ(Files(killed), Files(clean)) << "after save " << last;
    for (const auto& e : entries) {
      Replay read;
      EXPECT_TRUE(ReadReplay(Text(folder / e.file), e.file, read, error)) << error;
      EXPECT_EQ(read, NthRun(static_cast<int>(e.sequence))) << e.file;
    }
    fs::remove_all(twin);
  }
}

TEST_F(ReplayStoreTest, AFolderThatCannotBeMadeIsOneLineAndNothingIsKept) {
  std::ofstream(folder.string() + "-file") << "x";
  ReplayStore store(folder.string() + "-file/replays");
  std::string error;
  EXPECT_FALSE(store.Save(NthRun(1), error));
  EXPECT_NE(error.find("cannot make the replay folder"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  fs::remove(folder.string() + "-file");
}

}  // namespace
}  // namespace procession
