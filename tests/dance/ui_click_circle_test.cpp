/*
 * Checks that UIClickCircle::Show starts its scale and alpha tweens again from their Out values
 * and emits the requested number of sparks, all before the next engine step.
 */
#include "dance/ui_click_circle.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

TEST(UIClickCircle, ShowRestartsBothInAnimationsAndEmitsTheSparksAtOnce) {
  Engine engine;
  SceneObject& o = engine.CreateObject("Circle");
  o.AddComponent<LayoutRect>();
  o.AddComponent<UIImage>();
  TweenAlpha& alpha = o.AddComponent<TweenAlpha>();
  alpha.valueOut = 1;
  alpha.valueIn = 0;
  alpha.timeIn = 10;
  TweenScale& scale = o.AddComponent<TweenScale>();
  scale.valueOut = {0.5f, 0.5f, 0};
  scale.valueIn = {2, 2, 0};
  scale.timeIn = 10;
  ParticleSystem& spark = o.AddComponent<ParticleSystem>();
  UIClickCircle& circle = o.AddComponent<UIClickCircle>();
  circle.tweenAlpha = &alpha;
  circle.tweenScale = &scale;
  circle.spark = &spark;
  engine.Step(0.25);
  // The 10 s tweens are still running after the 1 s step, so the second pass proves that Show
  // restarts an animation halfway through and adds its 100 sparks to whatever is still alive.
  for (int sparks : {3, 100}) {
    const size_t before = spark.ParticleCount();
    circle.Show(sparks);
    EXPECT_EQ(spark.ParticleCount(), before + static_cast<size_t>(sparks));
    EXPECT_TRUE(alpha.State());
    EXPECT_TRUE(scale.State());
    EXPECT_EQ(o.LocalScale().x, 0.5f) << "restarted from the Out value";
    EXPECT_EQ(o.GetComponent<UIImage>()->Color().a, 1);
    engine.Step(1);
    EXPECT_GT(o.LocalScale().x, 0.5f);
  }
}

}  // namespace
}  // namespace procession
