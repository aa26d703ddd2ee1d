/*
 * Checks that TweenVCamNoise writes the x of its value to the amplitude gain and the y to the
 * frequency gain of a camera's noise stage. The relative case adds gains read beforehand, and the
 * last test covers objects where the camera or the stage is absent.
 */
#include "tween/tween_vcam_noise.h"

#include <gtest/gtest.h>

#include "platform/canvas/vcam.h"

namespace procession {
namespace {

TEST(TweenVCamNoise, WritesAmplitudeAndFrequencyGains) {
  Engine engine;
  SceneObject& o = engine.CreateObject("cam");
  CameraNoise& noise = o.AddComponent<VirtualCamera>().AddNoise();
  auto& shake = o.AddComponent<TweenVCamNoise>();
  shake.SetValue({2, 0.5f});
  EXPECT_EQ(noise.AmplitudeGain(), 2);
  EXPECT_EQ(noise.FrequencyGain(), 0.5f);
}

TEST(TweenVCamNoise, RelativeAddsTheOriginGains) {
  Engine engine;
  SceneObject& o = engine.CreateObject("cam");
  CameraNoise& noise = o.AddComponent<VirtualCamera>().AddNoise();
  noise.SetAmplitudeGain(1);
  noise.SetFrequencyGain(3);
  auto& shake = o.AddComponent<TweenVCamNoise>();
  shake.relative = true;
  // The gains become 1 + 0.5 = 1.5 and 3 - 1 = 2, so a negative component lowers its gain.
  shake.SetValue({0.5f, -1});
  EXPECT_EQ(shake.OriginValue(), (Vec2{1, 3}));
  EXPECT_EQ(noise.AmplitudeGain(), 1.5f);
  EXPECT_EQ(noise.FrequencyGain(), 2);
}

TEST(TweenVCamNoise, CameraWithoutNoiseOrNoCameraIsLeftAlone) {
  Engine engine;
  SceneObject& bare = engine.CreateObject("bare");
  auto& a = bare.AddComponent<TweenVCamNoise>();
  a.SetValue({1, 1});
  SceneObject& still = engine.CreateObject("still");
  auto& camera = still.AddComponent<VirtualCamera>();
  auto& b = still.AddComponent<TweenVCamNoise>();
  b.relative = true;
  // The camera has no noise stage yet, so this call takes no origin. The later call reads the new
  // stage's (1, 1) and writes 1 + 1 = 2.
  b.SetValue({4, 4});
  CameraNoise& added = camera.AddNoise();
  EXPECT_EQ(added.AmplitudeGain(), 1);
  b.SetValue({1, 1});
  EXPECT_EQ(b.OriginValue(), (Vec2{1, 1})) << "the origin waits for a noise stage to read";
  EXPECT_EQ(added.AmplitudeGain(), 2);
}

}  // namespace
}  // namespace procession
