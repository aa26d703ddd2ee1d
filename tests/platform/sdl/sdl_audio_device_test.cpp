#include "platform/sdl/internal/sdl_audio_device.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/audio/internal/audio_core.h"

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

// The frames heard now and the last callback's report are one reading: the report carried forward
// on the device's clock, so the run's clock and the audio system's playback clock agree.
TEST_P(SdlAudioDeviceTest, ThePlaybackClockIsTheLastReportCarriedForward) {
  const int frames = GetParam();
  auto core = std::make_shared<AudioCore>(48000, 4);
  std::string error;
  auto device = SdlAudioDevice::Open(core, 48000, frames, error);
  ASSERT_TRUE(device) << error;
  device->Start();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int checked = 0;
  while (checked < 20 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const AudioOutputReport before = device->LastReport();
    const double from = device->ClockNow();
    const int64_t heard = device->PlaybackFrames();
    const double to = device->ClockNow();
    const AudioOutputReport after = device->LastReport();
    if (!before.valid || before.produced != after.produced || before.at != after.at) continue;  // a callback between
    EXPECT_EQ(before.delayFrames, 2 * frames) << "the buffer just filled and the one playing";
    auto bounded = [&](double at) {
      return std::clamp(std::floor(before.HeardFramesAt(at, 48000)), 0.0, static_cast<double>(before.produced));
    };
    EXPECT_GE(static_cast<double>(heard), bounded(from));
    EXPECT_LE(static_cast<double>(heard), bounded(to));
    ++checked;
  }
  EXPECT_EQ(checked, 20);
}

INSTANTIATE_TEST_SUITE_P(Buffers, SdlAudioDeviceTest, ::testing::Values(256, 512));

// The game thread plays, turns and lets go of voices while SDL's thread mixes them: each play is
// reported back under its own number, and a clip let go is freed once the mixer can no longer read it.
TEST(SdlAudioDevice, VoicesChangedWhileTheDeviceMixesReportEachPlayAndFreeTheirClipsAfterwards) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto core = std::make_shared<AudioCore>(48000, 4);
  std::string error;
  auto device = SdlAudioDevice::Open(core, 48000, 256, error);
  ASSERT_TRUE(device) << error;
  device->Start();
  auto waitFrames = [&](int64_t frames) {
    const int64_t until = core->FramesProduced() + frames;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (core->FramesProduced() < until && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return core->FramesProduced() >= until;
  };
  std::vector<std::weak_ptr<AudioClip>> clips;
  for (int round = 0; round < 12; ++round) {
    const int voice = core->AcquireVoice();
    ASSERT_GE(voice, 0);
    auto clip = AudioClip::FromSamples("beep", 1 + round % 2, 48000, std::vector<float>(480 * (1 + round % 2), 0.25f));
    clips.push_back(clip);
    core->SetVolume(voice, 0.5f);
    core->SetPitch(voice, 1 + 0.5f * (round % 3));
    const uint32_t played = core->NextGeneration(voice);
    core->Play(voice, played, clip, 0, 0, false);
    const uint32_t jumped = core->NextGeneration(voice);
    core->Seek(voice, jumped, 100);
    clip.reset();
    ASSERT_TRUE(waitFrames(4 * 256));
    const AudioCore::Report report = core->ReadReport(voice);
    EXPECT_EQ(report.generation, jumped) << round;
    EXPECT_TRUE(report.ended) << round;
    core->ReleaseVoice(voice);
  }
  ASSERT_TRUE(waitFrames(2 * 256));
  core->Stop(0);  // any command lets the game side collect what the mixer has let go
  for (const auto& clip : clips) EXPECT_TRUE(clip.expired());
  device.reset();
}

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
