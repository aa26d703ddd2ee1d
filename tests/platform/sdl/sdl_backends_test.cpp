#include "platform/sdl/sdl_backends.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/haptics.h"
#include "platform/internal/audio_output.h"

namespace procession {
namespace {

TEST(SdlBackends, ASilentSdlDriverCountsAsNoDeviceAndTheNullOutputSaysSoOnce) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  InstallSdlBackends();
  Engine engine;
  LogCapture log;
  {
    AudioSystem audio;
    EXPECT_EQ(audio.OpenOutput(engine), AudioOutputKind::Null);
    engine.Step(0.01);
    EXPECT_EQ(audio.FramesProduced(), 480);
    EXPECT_EQ(audio.OpenOutput(engine), AudioOutputKind::Null);
  }
  size_t said = 0;
  for (auto& line : log.Lines()) said += line.text.find("null device") != std::string::npos;
  EXPECT_EQ(said, 1u);
  EXPECT_TRUE(log.Contains("SDL driver \"dummy\" makes no sound"));
  detail::InstallAudioDeviceOpener(nullptr);
  SetDefaultHapticsPlugin(nullptr);
}

}  // namespace
}  // namespace procession
