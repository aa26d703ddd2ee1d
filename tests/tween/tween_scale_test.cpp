/*
 * Checks a component that scales an object between 0 and 1 on x and y and leaves z alone by
 * default. Its start state is applied on creation rather than on the first frame, so the order of
 * creation and configuration matters here.
 */
#include "tween/tween_scale.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

TEST(TweenScale, DefaultsMoveXAndYBetweenZeroAndOneAndNeverZ) {
  Engine engine;
  SceneObject& o = engine.CreateObject("pop");
  o.SetLocalScale({3, 3, 3});
  auto& scale = o.AddComponent<TweenScale>();
  EXPECT_EQ(o.LocalScale(), (Vec3{0, 0, 3})) << "Out at creation";
  scale.In();
  EXPECT_EQ(o.LocalScale(), (Vec3{0, 0, 3}));
  engine.Step(0.125);
  EXPECT_EQ(o.LocalScale(), (Vec3{1, 1, 3})) << "zero times land on the next update";
  scale.Out();
  engine.Step(0.125);
  EXPECT_EQ(o.LocalScale(), (Vec3{0, 0, 3}));
}

TEST(TweenScale, CreatorsInRightAfterCreationIsNeverOverwritten) {
  Engine engine;
  SceneObject& o = engine.CreateObject("pop");
  auto& scale = o.AddComponent<TweenScale>();
  scale.timeIn = 0.25f;
  // The start state was already written when the component was added, so no later step can undo
  // this call.
  scale.In();
  engine.Run(0.5, 0.125);
  EXPECT_TRUE(scale.State());
  EXPECT_EQ(o.LocalScale(), (Vec3{1, 1, 1}));
}

TEST(TweenScale, RelativeAddsTheOriginScale) {
  Engine engine;
  SceneObject& o = engine.CreateObject("pop");
  o.SetLocalScale({2, 2, 2});
  TweenScale* scale;
  {
    // Delays creation to the closing brace, so the fields below are set before the start state is
    // written. The result is 2 + 0.5 on x and 2 - 1 on y.
    Engine::BuildScope scope(engine);
    scale = &o.AddComponent<TweenScale>();
    scale->relative = true;
    scale->valueOut = {0.5f, -1, 0};
  }  // created here: the start state writes Out, relative to the authored scale
  EXPECT_EQ(scale->OriginScale(), (Vec3{2, 2, 2}));
  EXPECT_EQ(o.LocalScale(), (Vec3{2.5f, 1, 2}));
}

}  // namespace
}  // namespace procession
