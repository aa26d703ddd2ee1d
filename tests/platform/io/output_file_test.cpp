/*
 * Checks that OutputFile replaces a file as a whole or not at all. Open checks the target, Write
 * and WriteAt collect the new contents out of sight, and Commit puts them in the target's place. A
 * failure on the way, or destruction without Commit, must leave the old file and no leftovers. The
 * tests therefore look at both the target's contents and the number of entries in its folder.
 */
#include "platform/io/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/audio_fixtures.h"
#include "support/file_size_limit.h"
#include "support/replace_fault.h"

namespace procession {
namespace {

using testing::FileSizeLimit;
using testing::ReplaceFault;
using testing::ScratchDir;

// Gives an empty string for a file that does not exist, so absence has to be tested separately
// with exists.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts everything in the folder, so a temporary file left beside the target shows up as one
// entry too many.
size_t EntriesIn(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(OutputFile, TargetKeepsItsOldContentsUntilCommitThenHoldsTheWholeNewFile) {
  ScratchDir dir;
  const std::string path = dir.Write("out.bin", {'o', 'l', 'd'});
  OutputFile f;
  std::string error;
  ASSERT_TRUE(f.Open(path, error)) << error;
  ASSERT_TRUE(f.Write("new contents", 12));
  // Overwrites the first byte of what was already written: "new contents" becomes "New contents"
  // with its length unchanged.
  ASSERT_TRUE(f.WriteAt(0, "N", 1));
  EXPECT_EQ(Read(path), "old") << "nothing visible before the commit";
  ASSERT_TRUE(f.Commit(error)) << error;
  EXPECT_EQ(Read(path), "New contents");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "no temporary file left";
}

TEST(OutputFile, FailedWriteLeavesTheTargetAsItWasAndSaysWhy) {
  ScratchDir dir;
  const std::string fresh = dir.File("fresh.bin");
  const std::string kept = dir.Write("kept.bin", {'o', 'l', 'd'});
  // Runs once with no target and once with an existing one, since the first must stay absent and
  // the second must keep its contents.
  for (const std::string& path : {fresh, kept}) {
    OutputFile f;
    std::string error;
    ASSERT_TRUE(f.Open(path, error)) << error;
    {
      // The block of 4096 bytes cannot fit under 1000. The limit's scope closes before Commit, so
      // Commit has to fail from the remembered write error, and its message must still give that
      // first cause.
      FileSizeLimit limit(1000);
      const std::string block(4096, 'x');
      EXPECT_FALSE(f.Write(block.data(), block.size()));
      EXPECT_FALSE(f.Write("more", 4)) << "the first failure sticks";
    }
    EXPECT_FALSE(f.Commit(error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
  }
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_EQ(Read(kept), "old");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(OutputFile, CommitInterruptedBeforeTheRenameLeavesTheTargetAsItWasAndSaysWhy) {
  ScratchDir dir;
  const std::string fresh = dir.File("fresh.bin");
  const std::string kept = dir.Write("kept.bin", {'o', 'l', 'd'});
  for (const std::string& path : {fresh, kept}) {
    OutputFile f;
    std::string error;
    ASSERT_TRUE(f.Open(path, error)) << error;
    ASSERT_TRUE(f.Write("new contents", 12));
    {
      // All the data has been written by now, so the failure strikes at the last step, when a
      // finished temporary file exists and has to be removed.
      ReplaceFault fault(EIO);
      EXPECT_FALSE(f.Commit(error));
    }
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << error;
  }
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_EQ(Read(kept), "old");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "no temporary file left";
}

TEST(OutputFile, RefusesTargetsThatAreNotFilesOnDisk) {
  ScratchDir dir;
  const std::string fifo = dir.File("pipe");
  // Opening a pipe for writing normally waits for a reader, so the target's kind must be known
  // before such an open, or the test would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path, reason;
  };
  // "folder/" does not exist, but its trailing slash already marks it as a folder, so the reason
  // is the same as for a real one.
  const Case cases[] = {
      {fifo, "not a regular file"},
      {"/dev/null", "not a regular file"},
      {dir.Path(), std::strerror(EISDIR)},
      {dir.File("folder/"), std::strerror(EISDIR)},
      {dir.File("missing/out.bin"), std::strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    OutputFile f;
    std::string error;
    EXPECT_FALSE(f.Open(c.path, error)) << c.path;
    EXPECT_FALSE(f.IsOpen());
    EXPECT_NE(error.find("'" + c.path + "'"), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "only the pipe";
}

TEST(OutputFile, WritesThroughASymbolicLinkAndKeepsTheTargetsMode) {
  ScratchDir dir;
  const std::string real = dir.Write("real.bin", {'o', 'l', 'd'});
  // 0640 differs from the 0600 usual for temporary files and from the common 0644, so a mode that
  // was not copied would be noticed.
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  const std::string link = dir.File("link.bin");
  std::filesystem::create_symlink(real, link);
  OutputFile f;
  std::string error;
  ASSERT_TRUE(f.Open(link, error)) << error;
  f.Write("new", 3);
  ASSERT_TRUE(f.Commit(error)) << error;
  // Renaming onto the link's own path would replace the link with a plain file; the link has to be
  // followed first.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Read(real), "new");
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(OutputFile, NewFileTakesTheUsualPermissions) {
  ScratchDir dir;
  // New files start from 0666, and 0666 without the bits of 027 is 0640. The mask belongs to the
  // process, so it is put back straight after Open, before an ASSERT can leave the test. The mode
  // must therefore be settled during Open.
  const mode_t previous = ::umask(027);
  OutputFile f;
  std::string error;
  const bool opened = f.Open(dir.File("new.bin"), error);
  ::umask(previous);
  ASSERT_TRUE(opened) << error;
  // Nothing was written, and Commit still has to create the file, empty.
  ASSERT_TRUE(f.Commit(error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("new.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The inner block destroys the object without a Commit, which must discard the data and its
// temporary file.
TEST(OutputFile, AbandonedFileLeavesNothingBehind) {
  ScratchDir dir;
  {
    OutputFile f;
    std::string error;
    ASSERT_TRUE(f.Open(dir.File("gone.bin"), error)) << error;
    f.Write("data", 4);
  }
  EXPECT_EQ(EntriesIn(dir.Path()), 0u);
}

}  // namespace
}  // namespace procession
