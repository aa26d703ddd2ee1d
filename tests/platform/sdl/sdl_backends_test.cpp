#include "platform/sdl/sdl_backends.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/audio/internal/audio_output.h"
#include "platform/core/engine.h"
#include "platform/services/haptics.h"
#include "support/audio_fixtures.h"

namespace procession {
namespace {

// Installs the SDL backends on SDL's silent audio driver and puts back the driver choice and the
// device opener it found, so that no other test runs on what this one installed.
class SdlBackends : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* driver = std::getenv("SDL_AUDIODRIVER")) savedDriver_ = driver;
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    previousOpener_ = detail::InstallAudioDeviceOpener(nullptr);
    InstallSdlBackends();
  }
  void TearDown() override {
    detail::InstallAudioDeviceOpener(previousOpener_);
    SetDefaultHapticsPlugin(nullptr);
    if (savedDriver_)
      ::setenv("SDL_AUDIODRIVER", savedDriver_->c_str(), 1);
    else
      ::unsetenv("SDL_AUDIODRIVER");
  }

 private:
  std::optional<std::string> savedDriver_;
  detail::AudioDeviceOpener previousOpener_ = nullptr;
};

TEST_F(SdlBackends, ASilentSdlDriverCountsAsNoDeviceAndTheNullOutputSaysSoOnce) {
  Engine engine;
  LogCapture log;
  EXPECT_EQ(testing::OpenOutputTwiceOnTheNullDevice(engine, log), 1u);
  EXPECT_TRUE(log.Contains("SDL driver \"dummy\" makes no sound"));
}

}  // namespace
}  // namespace procession
