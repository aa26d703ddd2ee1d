#include "platform/sdl/internal/sdl_audio_device.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/internal/audio_core.h"

namespace procession::detail {
namespace {

// SDL's dummy driver pulls buffers on its own thread at the real rate, as a sound card would.
class SdlAudioDeviceTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_P(SdlAudioDeviceTest, OpensPausedWithTheRequestedBufferAndPullsFromTheMixerOnceStarted) {
  const int frames = GetParam();
  auto core = std::make_shared<AudioCore>(48000, 4);
  std::string error;
  auto device = SdlAudioDevice::Open(core, 48000, frames, error);
  ASSERT_TRUE(device) << error;
  EXPECT_EQ(device->DriverName(), "dummy");
  EXPECT_TRUE(device->IsSilentDriver());
  EXPECT_EQ(device->BufferFrames(), frames);
  EXPECT_EQ(device->LatencyFrames(), frames);
  // Several buffers' time: a device the audio system turns down must not have mixed any of them.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(core->FramesProduced(), 0);
  EXPECT_FALSE(core->ConsumerAttached());
  device->Start();
  EXPECT_TRUE(core->ConsumerAttached());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (core->FramesProduced() < 4 * frames && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const int64_t produced = core->FramesProduced();
  EXPECT_GE(produced, 4 * frames);
  EXPECT_EQ(produced % frames, 0) << "whole buffers only";
  const int64_t heard = device->PlaybackFrames();
  EXPECT_GT(heard, 0);
  EXPECT_LE(heard, core->FramesProduced());
  device.reset();
  EXPECT_FALSE(core->ConsumerAttached());
}

INSTANTIATE_TEST_SUITE_P(Buffers, SdlAudioDeviceTest, ::testing::Values(256, 512));

TEST(SdlAudioDevice, TheAlsaLibraryPrintsNothingOfItsOwn) {
  ::setenv("SDL_AUDIODRIVER", "alsa", 1);
  std::FILE* captured = std::tmpfile();
  ASSERT_NE(captured, nullptr);
  std::fflush(stderr);
  const int saved = ::dup(2);
  ::dup2(::fileno(captured), 2);
  {
    auto core = std::make_shared<AudioCore>(48000, 4);
    std::string error;
    auto device = SdlAudioDevice::Open(core, 48000, 512, error);  // a sound card or not: either is fine
  }
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::rewind(captured);
  std::string printed;
  for (int c; (c = std::fgetc(captured)) != EOF;) printed += static_cast<char>(c);
  std::fclose(captured);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
}

}  // namespace
}  // namespace procession::detail
