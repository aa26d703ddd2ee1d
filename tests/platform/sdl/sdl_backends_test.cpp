#include "platform/sdl/sdl_backends.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/engine.h"
#include "platform/haptics.h"
#include "platform/internal/audio_output.h"
#include "support/audio_fixtures.h"

namespace procession {
namespace {

TEST(SdlBackends, ASilentSdlDriverCountsAsNoDeviceAndTheNullOutputSaysSoOnce) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  InstallSdlBackends();
  Engine engine;
  LogCapture log;
  EXPECT_EQ(testing::OpenOutputTwiceOnTheNullDevice(engine, log), 1u);
  EXPECT_TRUE(log.Contains("SDL driver \"dummy\" makes no sound"));
  detail::InstallAudioDeviceOpener(nullptr);
  SetDefaultHapticsPlugin(nullptr);
}

}  // namespace
}  // namespace procession
