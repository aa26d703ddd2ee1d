/*
 * Writes float samples through WavWriter and reads the file back as 16-bit values, closing it once
 * by Close and once by the destructor. A failed Open leaves the writer closed.
 */
#include "platform/wav_writer.h"

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "support/audio_fixtures.h"

namespace procession {
namespace {

using testing::ReadWav16;
using testing::ScratchDir;

TEST(WavWriter, WritesClampedRoundedSamplesAndCompletesTheHeader) {
  ScratchDir dir;
  WavWriter w;
  ASSERT_TRUE(w.Open(dir.File("out.wav"), 2, 44100));
  const float frames[] = {0.f, 1.f, -1.f, 0.5f, 2.f, -3.f};
  // The count is in frames: two stereo frames use four floats, so the next call starts at frames +
  // 4.
  w.Write(frames, 2);
  w.Write(frames + 4, 1);
  EXPECT_EQ(w.FramesWritten(), 3);
  ASSERT_TRUE(w.Close());
  auto wav = ReadWav16(dir.File("out.wav"));
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.rate, 44100);
  // Samples are clamped to -1..1 and scaled by 32767: 0.5 gives 16383.5, rounded to 16384, and -3
  // gives -32767.
  EXPECT_EQ(wav.samples, (std::vector<int16_t>{0, 32767, -32767, 16384, 32767, -32767}));
}

TEST(WavWriter, UncreatableFileIsOneError) {
  WavWriter w;
  LogCapture log;
  EXPECT_FALSE(w.Open("/nonexistent-folder/for/sure/out.wav", 2, 48000));
  EXPECT_FALSE(w.IsOpen());
  ASSERT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains("/nonexistent-folder/for/sure/out.wav"));
}

TEST(WavWriter, ClosesItselfOnDestruction) {
  ScratchDir dir;
  {
    WavWriter w;
    ASSERT_TRUE(w.Open(dir.File("auto.wav"), 1, 8000));
    const float one = 0.25f;
    w.Write(&one, 1);
  }
  auto wav = ReadWav16(dir.File("auto.wav"));
  EXPECT_EQ(wav.samples, (std::vector<int16_t>{8192}));
}

}  // namespace
}  // namespace procession
