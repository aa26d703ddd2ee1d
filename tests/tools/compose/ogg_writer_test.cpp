/*
 * Writes Ogg files from interleaved float samples and loads them through the game's own audio clip
 * class to see what a player would hear. The other tests make the write fail, once at creating the
 * file and once at replacing an existing one, and check the error text and what is left on disk.
 */
#include "tools/compose/ogg_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "platform/audio/audio.h"
#include "support/audio_fixtures.h"
#include "support/replace_fault.h"

namespace procession {
namespace {

namespace fs = std::filesystem;

TEST(OggWriterTest, TheGamesDecoderReadsBackTheSameSoundAndNoTemporaryFileStays) {
  testing::ScratchDir dir;
  constexpr int kRate = 48000;
  constexpr int64_t kFrames = kRate / 2;
  std::vector<float> frames(kFrames * 2);
  for (int64_t i = 0; i < kFrames; ++i) {
    // Each channel has its own pitch and level, so swapped or mixed channels would show up as a
    // large difference.
    frames[2 * i] = 0.5f * static_cast<float>(std::sin(2 * 3.14159265358979 * 440 * i / kRate));
    frames[2 * i + 1] = 0.25f * static_cast<float>(std::sin(2 * 3.14159265358979 * 660 * i / kRate));
  }
  const std::string path = dir.File("tone.ogg");
  std::string error;
  ASSERT_TRUE(OggWriter::Write(path, frames.data(), kFrames, 2, kRate, 0.5f, error)) << error;
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 1u) << "no temporary file stays beside it";

  auto clip = AudioClip::Load(path);
  ASSERT_TRUE(clip && clip->IsLoaded());
  EXPECT_EQ(clip->Channels(), 2);
  EXPECT_EQ(clip->Frequency(), kRate);
  // The exact count matters: samples are compared index by index below, so padding or a shift
  // would spoil the comparison.
  ASSERT_EQ(clip->SampleCount(), kFrames);
  // Lossy, but each channel keeps its own tone: the difference is far below the signal.
  double signal[2] = {0, 0}, noise[2] = {0, 0};
  // Leaves out 0.1 s at both ends, where a lossy codec can deviate more; frames 4800 to 19199 are
  // compared.
  for (int64_t i = kRate / 10; i < kFrames - kRate / 10; ++i)
    for (int c = 0; c < 2; ++c) {
      const double want = frames[2 * i + c], got = clip->Data()[2 * i + c];
      signal[c] += want * want;
      noise[c] += (got - want) * (got - want);
    }
  // A ratio of 1e-3 in summed squares puts the error at least 30 dB under the signal.
  for (int c = 0; c < 2; ++c) EXPECT_LT(noise[c], signal[c] * 1e-3) << "channel " << c;
}

TEST(OggWriterTest, AFileThatCannotBeCreatedIsAnErrorAndLeavesNothing) {
  testing::ScratchDir dir;
  const std::vector<float> frames(200, 0.f);
  const std::string path = dir.File("missing/folder/tone.ogg");
  std::string error;
  EXPECT_FALSE(OggWriter::Write(path, frames.data(), 100, 2, 48000, 0.5f, error));
  EXPECT_NE(error.find("missing/folder"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(path));
}

TEST(OggWriterTest, AWriteInterruptedBeforeTheRenameLeavesTheEarlierFileReadable) {
  testing::ScratchDir dir;
  const std::string path = dir.File("tone.ogg");
  std::string error;
  const std::vector<float> mono(4800, 0.25f);
  ASSERT_TRUE(OggWriter::Write(path, mono.data(), 4800, 1, 48000, 0.5f, error)) << error;
  // Differs from the first file in channel count and length, so the clip loaded later tells which
  // version survived.
  const std::vector<float> stereo(2 * 9600, -0.25f);
  {
    // The fault is limited to this block, so the load and the directory listing below run without
    // it.
    testing::ReplaceFault fault(EIO);
    EXPECT_FALSE(OggWriter::Write(path, stereo.data(), 9600, 2, 48000, 0.5f, error));
  }
  EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << error;
  auto clip = AudioClip::Load(path);
  ASSERT_TRUE(clip && clip->IsLoaded()) << "the earlier file still reads";
  EXPECT_EQ(clip->Channels(), 1);
  EXPECT_EQ(clip->SampleCount(), 4800);
  // One entry in the folder means the failed write also removed its temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace procession
