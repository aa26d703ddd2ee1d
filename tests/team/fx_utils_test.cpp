/*
 * Exercises the timed effect component through whole engine steps: switching listed objects and
 * particle emission, parenting, scale and alpha curves, following, rotation, and timed start and
 * destruction. Tests set the public fields first and then call Frames, because the component reads
 * them on its first frame and in its updates. Times are multiples of a quarter second, so a frame
 * count maps directly to a point on a curve or a limit.
 */
#include "team/fx_utils.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

constexpr double kDt = 0.25;  // exact in binary, so timers land on their limits exactly

class FXUtilsTest : public ::testing::Test {
 protected:
  FXUtilsTest() : object(engine.CreateObject("Effect")) {}

  FXUtils& Add() { return object.AddComponent<FXUtils>(); }
  // Elapsed time is n times kDt, so Frames(4) is one second. Every object in the engine advances,
  // including those left over from earlier loop passes.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(kDt);
  }

  // Has to precede object, whose reference is initialised from this engine.
  Engine engine;
  SceneObject& object;
};

TEST_F(FXUtilsTest, IsPlayingSwitchesObjectsAndEmissionOnlyOnAChange) {
  SceneObject& a = engine.CreateObject("A");
  ParticleSystem& sparks = engine.CreateObject("Sparks").AddComponent<ParticleSystem>();
  FXUtils& fx = Add();
  fx.gameObjects = {&a};
  fx.particleSystems = {&sparks};

  a.SetActive(false);
  fx.SetIsPlaying(true);  // already playing: nothing, though A was switched off by other means
  EXPECT_FALSE(a.ActiveSelf());

  // A real change is needed before switching on has an effect, so the test goes through off first.
  fx.SetIsPlaying(false);
  EXPECT_FALSE(fx.IsPlaying());
  EXPECT_FALSE(sparks.EmissionEnabled());
  fx.SetIsPlaying(true);
  EXPECT_TRUE(a.ActiveSelf());
  EXPECT_TRUE(sparks.EmissionEnabled());
}

TEST_F(FXUtilsTest, StoredPlayingStateIsNotAppliedOnTheFirstFrame) {
  SceneObject& a = engine.CreateObject("A");
  // The component counts as playing from the start, so applying that state on the first frame
  // would switch this object back on.
  a.SetActive(false);
  Add().gameObjects = {&a};
  Frames(2);
  EXPECT_FALSE(a.ActiveSelf());
}

TEST_F(FXUtilsTest, ParentingOnTheFirstFrameKeepsTheWorldPlacementUnderAScaledParent) {
  SceneObject& parent = engine.CreateObject("Parent");
  parent.SetLocalScale({2, 2, 2});
  parent.SetLocalPosition({1, 0, 0});
  object.SetLocalPosition({5, 3, 0});
  object.SetLocalScale({1.5f, 1.5f, 1.5f});
  FXUtils& fx = Add();
  fx.enableParenting = true;
  fx.startParent = &parent;
  Frames(1);
  ASSERT_EQ(object.Parent(), &parent);
  // The parent doubles scale and sits at x 1, so the local position has to become (2, 1.5, 0) and
  // the local scale 0.75 for the world values to stay put.
  EXPECT_EQ(object.Position(), (Vec3{5, 3, 0}));
  EXPECT_EQ(object.LossyScale(), (Vec3{1.5f, 1.5f, 1.5f}));
}

TEST_F(FXUtilsTest, ScaleCurveRunsOnceAndHoldsItsEndOrWrapsToItsStart) {
  struct Case {
    bool loop;
    int frames;
    float scale;
    // Whether the curve's enable flag is still set after the run: a run without looping clears it
    // at its end.
    bool stillOn;
  };
  // The curve goes from 1 at 0 to 3 at 1 over a 2 s run.
  for (Case c : {Case{false, 8, 3, false}, Case{false, 12, 3, false}, Case{true, 4, 2, true}, Case{true, 8, 1, true}}) {
    SCOPED_TRACE(testing::Message() << "loop " << c.loop << ", frames " << c.frames);
    SceneObject& o = engine.CreateObject("Scaled");
    FXUtils& fx = o.AddComponent<FXUtils>();
    fx.enableScaleCurve = true;
    fx.scaleCurve = ValueCurve::Linear(0, 1, 1, 3);
    fx.scaleCurveDuration = 2;
    fx.scaleCurveLoop = c.loop;
    Frames(c.frames);  // each step runs the first frame (if due) and then an update
    EXPECT_FLOAT_EQ(o.LocalScale().x, c.scale);
    EXPECT_EQ(o.LocalScale().x, o.LocalScale().z);
    EXPECT_EQ(fx.enableScaleCurve, c.stillOn);
  }
}

TEST_F(FXUtilsTest, AlphaCurveFadesEachTargetFromItsOwnOriginValue) {
  // Two targets with different origin values, 0.5 and 4, show that origins are kept per target: at
  // half way the factor is 0.5, which gives 0.25 and 2.
  SpriteRenderer& sprite = object.AddComponent<SpriteRenderer>();
  sprite.SetColor({0.2f, 0.4f, 0.6f, 0.5f});
  Light& light = object.AddComponent<Light>();
  light.SetIntensity(4);
  FXUtils& fx = Add();
  fx.enableAlphaCurve = true;
  fx.alphaCurve = ValueCurve::Linear(0, 1, 1, 0);  // full at the start, none at the end
  fx.alphaCurveDuration = 1;
  fx.alphaCurveLoop = false;

  Frames(2);  // half way
  EXPECT_FLOAT_EQ(sprite.Color().a, 0.25f) << "the sprite keeps its own alpha as origin, not the light's intensity";
  EXPECT_FLOAT_EQ(light.Intensity(), 2);
  // The fade may write alpha alone; the colour channels must come through exactly.
  EXPECT_EQ(sprite.Color().r, 0.2f);
  EXPECT_EQ(sprite.Color().b, 0.6f);
  Frames(2);
  EXPECT_FLOAT_EQ(sprite.Color().a, 0);
  EXPECT_FLOAT_EQ(light.Intensity(), 0);
  EXPECT_FALSE(fx.enableAlphaCurve);
}

TEST_F(FXUtilsTest, AlphaCurveWithoutMultiplierWritesTheCurveItself) {
  UIImage& image = object.AddComponent<UIImage>();
  image.SetColor({1, 1, 1, 0.5f});
  FXUtils& fx = Add();
  fx.enableAlphaCurve = true;
  fx.alphaCurve = ValueCurve::Linear(0, 0.8f, 1, 0.4f);
  fx.alphaCurveDuration = 1;
  fx.alphaCurveMutiplier = false;
  Frames(2);
  // Half way between 0.8 and 0.4 is 0.6. Multiplying by the image's own alpha of 0.5 would give
  // 0.3 instead.
  EXPECT_FLOAT_EQ(image.Color().a, 0.6f);
  Frames(2);  // a looping run wraps and is evaluated at 0
  EXPECT_FLOAT_EQ(image.Color().a, 0.8f);
  EXPECT_TRUE(fx.enableAlphaCurve);
}

TEST_F(FXUtilsTest, FollowTargetCopiesOnlyTheChosenAxes) {
  SceneObject& target = engine.CreateObject("Target");
  target.SetLocalPosition({5, 6, 7});
  object.SetLocalPosition({1, 2, 3});
  FXUtils& fx = Add();
  fx.enableFollowTarget = true;
  fx.followTarget = &target;
  // With just Y chosen, the object takes 6 from the target and keeps its own x of 1 and z of 3.
  fx.followTargetPosY = true;
  Frames(2);
  EXPECT_EQ(object.Position(), Vec3(1, 6, 3));
}

TEST_F(FXUtilsTest, AutoDestroyStopsPlaybackThenDestroysAfterTheDelay) {
  SceneObject& a = engine.CreateObject("A");
  ParticleSystem& sparks = engine.CreateObject("Sparks").AddComponent<ParticleSystem>();
  FXUtils& fx = Add();
  fx.gameObjects = {&a};
  fx.particleSystems = {&sparks};
  fx.enableAutoDestroy = true;
  fx.autoDestroyTime = 1;
  fx.autoDestroyDelay = 0.5f;
  // Watches the object without keeping it alive, so its end can be tested after the plain
  // reference may no longer be used.
  Ref<SceneObject> self(&object);
  Frames(3);  // 0.75 s
  EXPECT_TRUE(a.ActiveSelf());
  // The fourth frame reaches 1 s: playback stops and the flag clears, but the object lives for the
  // 0.5 s delay, two more frames.
  Frames(1);
  EXPECT_FALSE(a.ActiveSelf());
  EXPECT_FALSE(sparks.EmissionEnabled());
  EXPECT_FALSE(fx.enableAutoDestroy);
  EXPECT_TRUE(self);
  Frames(2);
  EXPECT_FALSE(self) << "destroyed half a second later";
}

TEST_F(FXUtilsTest, AutoEnableStartsPlaybackOnceAfterItsTime) {
  SceneObject& a = engine.CreateObject("A");
  FXUtils& fx = Add();
  fx.gameObjects = {&a};
  // Playback is switched off first, since the timed start would change nothing on a component that
  // already plays.
  fx.SetIsPlaying(false);
  fx.enableAutoEnable = true;
  fx.autoEnableTime = 0.5f;
  Frames(1);
  EXPECT_FALSE(a.ActiveSelf());
  Frames(1);
  EXPECT_TRUE(a.ActiveSelf());
  EXPECT_FALSE(fx.enableAutoEnable);
}

TEST_F(FXUtilsTest, ParentingOnTheFirstFrameKeepsTheWorldPlacement) {
  SceneObject& parent = engine.CreateObject("Parent");
  parent.SetLocalPosition({10, 0, 0});
  object.SetLocalPosition({1, 2, 0});
  FXUtils& fx = Add();
  fx.enableParenting = true;
  fx.startParent = &parent;
  engine.Step(kDt);
  // Under an unscaled parent at x 10 the local x has to become -9 for the world x to remain 1.
  EXPECT_EQ(object.Parent(), &parent);
  EXPECT_EQ(object.Position(), Vec3(1, 2, 0));
}

TEST_F(FXUtilsTest, RotationSpinsAboutTheOwnAxesBySpeedTimesTime) {
  FXUtils& fx = Add();
  fx.enableRotation = true;
  fx.rotationSpeed = {0, 0, 90};
  // Two frames are 0.5 s, and 90 degrees a second gives 45. The tolerance covers rounding when the
  // angle is read back from the rotation.
  Frames(2);
  EXPECT_NEAR(object.LocalEulerAngles().z, 45, 1e-3);
}

TEST_F(FXUtilsTest, PlayOncePlaysEveryListedParticleSystem) {
  ParticleSystem& sparks = engine.CreateObject("Sparks").AddComponent<ParticleSystem>();
  FXUtils& fx = Add();
  fx.particleSystems = {&sparks};
  fx.PlayOnce();
  EXPECT_TRUE(sparks.IsPlaying());
}

}  // namespace
}  // namespace procession
