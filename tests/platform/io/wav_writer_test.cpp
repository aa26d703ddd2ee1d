/*
 * Writes short recordings through WavWriter and reads them back to check samples, header and
 * failure handling. The calls run Open, Write any number of times, then Close, and the target path
 * appears just when Close succeeds. Failures are provoked by a missing folder, a file size limit
 * and a fault in the final replace; error text comes back through a string argument.
 */
#include "platform/io/wav_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "support/audio_fixtures.h"
#include "support/file_size_limit.h"
#include "support/replace_fault.h"

namespace procession {
namespace {

using testing::FileSizeLimit;
using testing::ReadWav16;
using testing::ScratchDir;

TEST(WavWriter, WritesClampedRoundedSamplesAndCompletesTheHeader) {
  ScratchDir dir;
  WavWriter w;
  std::string error;
  ASSERT_TRUE(w.Open(dir.File("out.wav"), 2, 44100, error)) << error;
  // Three stereo frames, left and right interleaved.
  const float frames[] = {0.f, 1.f, -1.f, 0.5f, 2.f, -3.f};
  w.Write(frames, 2);
  // Frame 2 starts at float 4, as each frame holds two samples; the split shows that a second
  // Write continues the first.
  w.Write(frames + 4, 1);
  EXPECT_EQ(w.FramesWritten(), 3);
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.wav"))) << "in place only when complete";
  ASSERT_TRUE(w.Close(error)) << error;
  auto wav = ReadWav16(dir.File("out.wav"));
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.rate, 44100);
  // Samples are scaled by 32767: 0.5 gives 16383.5 and rounds to 16384, while 2 and -3 are clamped
  // first. -1 gives -32767, so -32768 does not occur.
  EXPECT_EQ(wav.samples, (std::vector<int16_t>{0, 32767, -32767, 16384, 32767, -32767}));
}

TEST(WavWriter, UncreatableFileIsOneLineWithTheReason) {
  WavWriter w;
  std::string error;
  EXPECT_FALSE(w.Open("/nonexistent-folder/for/sure/out.wav", 2, 48000, error));
  EXPECT_FALSE(w.IsOpen());
  EXPECT_EQ(error, "cannot write '/nonexistent-folder/for/sure/out.wav': " + std::string(std::strerror(ENOENT)));
}

TEST(WavWriter, FailedWriteLeavesNoFile) {
  ScratchDir dir;
  WavWriter w;
  std::string error;
  ASSERT_TRUE(w.Open(dir.File("full.wav"), 2, 48000, error)) << error;
  {
    // One second of 16-bit stereo at 48000 Hz takes 192000 bytes, so the first Write already
    // exceeds the limit. The test looks for the failure at Close.
    FileSizeLimit limit(100000);
    const std::vector<float> second(2 * 48000, 0.25f);
    w.Write(second.data(), 48000);
    w.Write(second.data(), 48000);
    EXPECT_FALSE(w.Close(error));
  }
  EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
  // Neither the target nor a temporary file may stay behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(WavWriter, CloseInterruptedBeforeTheRenameKeepsTheEarlierRecordingWhole) {
  ScratchDir dir;
  const std::string path = dir.File("take.wav");
  std::string error;
  WavWriter first;
  ASSERT_TRUE(first.Open(path, 1, 8000, error)) << error;
  const std::vector<float> quiet(800, 0.25f);
  first.Write(quiet.data(), 800);
  ASSERT_TRUE(first.Close(error)) << error;
  WavWriter second;
  // Channels and rate differ from the first take, so the clip loaded below shows which recording
  // is at the path.
  ASSERT_TRUE(second.Open(path, 2, 48000, error)) << error;
  const std::vector<float> loud(2 * 4800, -0.5f);
  second.Write(loud.data(), 4800);
  {
    testing::ReplaceFault fault(EIO);
    EXPECT_FALSE(second.Close(error));
  }
  EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << error;
  auto clip = AudioClip::Load(path);
  ASSERT_TRUE(clip && clip->IsLoaded()) << "the earlier recording still reads";
  EXPECT_EQ(clip->Channels(), 1);
  EXPECT_EQ(clip->Frequency(), 8000);
  EXPECT_EQ(clip->SampleCount(), 800);
  // Counts the folder's entries: one means that the failed take left no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

TEST(WavWriter, ClosesItselfOnDestruction) {
  ScratchDir dir;
  {
    WavWriter w;
    std::string error;
    ASSERT_TRUE(w.Open(dir.File("auto.wav"), 1, 8000, error)) << error;
    const float one = 0.25f;
    // There is no Close call; leaving the block destroys the writer, which has to complete the
    // file. 0.25 * 32767 is 8191.75, stored as 8192.
    w.Write(&one, 1);
  }
  auto wav = ReadWav16(dir.File("auto.wav"));
  EXPECT_EQ(wav.samples, (std::vector<int16_t>{8192}));
}

}  // namespace
}  // namespace procession
