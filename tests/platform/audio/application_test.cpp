/*
 * Tests that pausing the application reaches the engine's clock and the audio mix together, and
 * that resuming restores both.
 */
#include "platform/audio/application.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio.h"

namespace procession {
namespace {

TEST(Application, PauseStopsTheGameClockAndTheAudioAndResumeBringsBothBack) {
  Engine engine;
  AudioSystem audio;
  // A scale other than 1 shows that resuming restores the earlier value instead of resetting it.
  engine.SetTimeScale(0.5f);
  std::vector<bool> heard;
  const auto handle = Application::PauseChanged().Add([&](bool p) { heard.push_back(p); });
  Application::SetPaused(true);
  EXPECT_TRUE(Application::Paused());
  EXPECT_EQ(engine.TimeScale(), 0.f);
  EXPECT_TRUE(audio.Paused());
  const double scaled = engine.Now();
  const double real = engine.RealNow();
  engine.Run(0.5);
  EXPECT_EQ(engine.Now(), scaled);
  EXPECT_GT(engine.RealNow(), real) << "real time runs on while paused";
  Application::SetPaused(true);  // no change, no event
  Application::SetPaused(false);
  EXPECT_FALSE(Application::Paused());
  EXPECT_EQ(engine.TimeScale(), 0.5f);
  EXPECT_FALSE(audio.Paused());
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  // The handler captures a local vector by reference, so it must be removed before the test
  // returns.
  Application::PauseChanged().Remove(handle);
}

TEST(Application, APausedMixIsSilentAndHoldsItsVoicesWhereTheyAre) {
  Engine engine;
  AudioSystem audio;
  SceneObject& o = engine.CreateObject("Source");
  AudioSource& source = o.AddComponent<AudioSource>();
  source.SetClip(AudioClip::FromSamples("Tone 01", 1, audio.SampleRate(), std::vector<float>(48000, 0.5f)));
  source.Play();
  std::vector<float> out(2 * 480);
  audio.MixForTest(out.data(), 480);
  const float before = source.Time();
  Application::SetPaused(true);
  // At 48 kHz, 480 frames last 10 ms, so the fade ends inside this buffer and the next one must be
  // silent throughout. The source's time must not move during the fade either.
  audio.MixForTest(out.data(), 480);  // the mix fades out within its first 5 ms
  audio.MixForTest(out.data(), 480);
  for (float s : out) ASSERT_EQ(s, 0.f);
  EXPECT_EQ(source.Time(), before);
  Application::SetPaused(false);
  audio.MixForTest(out.data(), 480);
  // Index 958 is the left value of the last of the 480 stereo frames.
  EXPECT_NE(out[2 * 479], 0.f);
  EXPECT_GT(source.Time(), before);
}

}  // namespace
}  // namespace procession
