/*
 * Checks the weight that TweenPostProcessVolumeWeight writes to a PostProcessVolume on the same
 * object. Each test builds its own engine, then feeds values through SetValue or lets a pulse run.
 * The flags decide whether a value replaces, scales or is added to the authored weight.
 */
#include "tween/tween_post_process_volume_weight.h"

#include <gtest/gtest.h>

#include "platform/canvas/postprocess.h"

namespace procession {
namespace {

struct WeightCase {
  bool relative = false, multiplier = false;
  float expected;  // authored weight 0.5, value 0.25
};

TEST(TweenPostProcessVolumeWeight, RelativeWinsOverMultiplierOverThePlainValue) {
  const WeightCase cases[] = {
      {.expected = 0.25f},
      {.multiplier = true, .expected = 0.125f},
      {.relative = true, .expected = 0.75f},
      {.relative = true, .multiplier = true, .expected = 0.75f},
  };
  for (const auto& c : cases) {
    Engine engine;
    SceneObject& o = engine.CreateObject("volume");
    auto& volume = o.AddComponent<PostProcessVolume>();
    volume.SetWeight(0.5f);
    auto& weight = o.AddComponent<TweenPostProcessVolumeWeight>();
    weight.relative = c.relative;
    weight.multiplier = c.multiplier;
    weight.SetValue(0.25f);
    EXPECT_EQ(volume.Weight(), c.expected) << c.relative << c.multiplier;
    // The volume now holds the tweened weight, such as 0.75, so reading the origin again would
    // give that instead of 0.5.
    weight.SetValue(1);
    EXPECT_EQ(weight.OriginValue(), (c.relative || c.multiplier) ? 0.5f : 0) << "captured once";
  }
}

TEST(TweenPostProcessVolumeWeight, PulseStartsToMoveAtOnce) {
  Engine engine;
  SceneObject& o = engine.CreateObject("volume");
  auto& volume = o.AddComponent<PostProcessVolume>();
  auto& weight = o.AddComponent<TweenPostProcessVolumeWeight>();
  weight.easeIn = Ease::Linear;
  engine.Step(0.125);
  weight.ForceSetState(false);
  weight.In();
  // The whole 0.25 s must count; a pulse that spent this step on starting would still be at 0.
  engine.Step(0.25);
  EXPECT_EQ(volume.Weight(), 0.25f);
}

TEST(TweenPostProcessVolumeWeight, WithoutAVolumeNothingIsWritten) {
  Engine engine;
  SceneObject& o = engine.CreateObject("bare");
  auto& weight = o.AddComponent<TweenPostProcessVolumeWeight>();
  weight.relative = true;
  weight.SetValue(0.5f);
  // A volume added after the first SetValue is not picked up and keeps its weight of 1.
  auto& late = o.AddComponent<PostProcessVolume>();
  weight.SetValue(0.25f);
  EXPECT_EQ(late.Weight(), 1);
  EXPECT_EQ(weight.OriginValue(), 0);
}

}  // namespace
}  // namespace procession
