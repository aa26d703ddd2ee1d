/*
 * Checks which VirtualCamera is live in an engine and how a CameraBrain follows it. Live picks by
 * priority and then by latest activation, so the order in which the tests create, enable and
 * disable objects decides their outcome. A brain changes its object during Engine::Step, which is
 * why each change of shot is followed by a step before the brain is examined. The fade tests share
 * the CutScene fixture, which sets up two competing shots.
 */
#include "platform/canvas/vcam.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

TEST(VirtualCamera, LiveIsTheHighestPriorityActiveCameraAndTheLastActivatedAmongEquals) {
  Engine engine;
  EXPECT_EQ(VirtualCamera::Live(engine), nullptr);
  auto make = [&](const char* name, int priority) -> VirtualCamera& {
    auto& cam = engine.CreateObject(name).AddComponent<VirtualCamera>();
    cam.SetPriority(priority);
    return cam;
  };
  VirtualCamera& m = make("M", 10);
  VirtualCamera& f = make("F", 10);
  VirtualCamera& low = make("Low", 0);
  // M and F tie at 10 and Low has 0, so F wins because its component was added after M's.
  EXPECT_EQ(VirtualCamera::Live(engine), &f) << "equal priority: the one activated last";
  m.Owner().SetActive(false);
  m.Owner().SetActive(true);
  EXPECT_EQ(VirtualCamera::Live(engine), &m) << "activating its object makes it the latest";
  m.SetPriority(0);
  f.Owner().SetActive(false);
  EXPECT_EQ(VirtualCamera::Live(engine), &m) << "priority 0 ties with Low; M was activated after it";
  low.SetPriority(1);
  EXPECT_EQ(VirtualCamera::Live(engine), &low);
  // A disabled component and an inactive object both take a camera out of the running; F is
  // already inactive, so none is left.
  low.SetEnabled(false);
  m.Owner().SetActive(false);
  EXPECT_EQ(VirtualCamera::Live(engine), nullptr);
}

TEST(VirtualCamera, LiveSeesOnlyItsOwnEnginesCamerasUnderActiveParentsCopiesIncludedUntilDestroyed) {
  Engine engine, other;
  // Priority 99 would win any comparison, so a lookup that mixed engines would fail the next
  // check.
  other.CreateObject("Elsewhere").AddComponent<VirtualCamera>().SetPriority(99);
  SceneObject& rig = engine.CreateObject("Rig");
  auto& cam = engine.CreateObject("Shot", &rig).AddComponent<VirtualCamera>();
  EXPECT_EQ(VirtualCamera::Live(engine), &cam) << "the other engine's camera is not this one's";
  SceneObject& copy = engine.Instantiate(cam.Owner());
  auto* copied = copy.GetComponent<VirtualCamera>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(VirtualCamera::Live(engine), copied) << "the copy was activated last";
  engine.Destroy(copy);
  // The copy is looked for only after a step has followed Destroy.
  engine.Step();
  EXPECT_EQ(VirtualCamera::Live(engine), &cam);
  rig.SetActive(false);
  EXPECT_EQ(VirtualCamera::Live(engine), nullptr) << "its parent is inactive";
}

TEST(VirtualCamera, ACopyIsUnactivatedUntilItsObjectIsActivated) {
  Engine engine;
  auto& cam = engine.CreateObject("Shot").AddComponent<VirtualCamera>();
  cam.SetPriority(3);
  SceneObject& shelf = engine.CreateObject("Shelf");
  shelf.SetActive(false);
  SceneObject& copy = engine.Instantiate(cam.Owner(), &shelf);
  const VirtualCamera& copied = *copy.GetComponent<VirtualCamera>();
  EXPECT_EQ(copied.Priority(), 3);
  // Instantiated under an inactive parent, the copy takes over the priority but not the activation
  // order; 0 marks a camera that has not been activated yet.
  EXPECT_EQ(copied.ActivationOrder(), 0u);
  shelf.SetActive(true);
  EXPECT_GT(copied.ActivationOrder(), cam.ActivationOrder());
  EXPECT_EQ(VirtualCamera::Live(engine), &copied);
}

TEST(CameraBrain, PutsItsObjectWhereTheLiveVirtualCameraIsAndStaysWithoutOne) {
  Engine engine;
  SceneObject& main = engine.CreateObject("Main");
  auto& brain = main.AddComponent<CameraBrain>();
  SceneObject& rig = engine.CreateObject("Rig");
  rig.SetLocalPosition({0, 5, 0});
  SceneObject& shot = engine.CreateObject("Shot", &rig);
  shot.SetLocalPosition({1, 2, -10});
  shot.SetLocalEulerAngles({0, 90, 0});
  auto& cam = shot.AddComponent<VirtualCamera>();
  engine.Step();
  EXPECT_EQ(brain.Following(), &cam);
  // The brain takes the world position, parent included: (0, 5, 0) + (1, 2, -10) = (1, 7, -10).
  EXPECT_EQ(main.Position(), (Vec3{1, 7, -10}));
  EXPECT_NEAR(main.Rotation().ToEuler().y, 90, 1e-3f);
  shot.SetActive(false);
  engine.Step();
  EXPECT_EQ(brain.Following(), nullptr);
  EXPECT_EQ(main.Position(), (Vec3{1, 7, -10}));
}

// Two shots and a brain: Step moves the brain onto the live shot.
struct CutScene {
  // Members are initialised in declaration order and each initialiser uses earlier ones, so engine
  // must stay first and main before brain. close is created after wide and has equal priority, so
  // it starts out live; the tests switch it off first to begin on wide.
  Engine engine;
  SceneObject& main = engine.CreateObject("Main");
  CameraBrain& brain = main.AddComponent<CameraBrain>();
  SceneObject& wide = Shot("Wide", {0, 3, -10});
  SceneObject& close = Shot("Close", {1, 2, -5});
  SceneObject& Shot(const char* name, Vec3 at) {
    SceneObject& o = engine.CreateObject(name);
    o.SetLocalPosition(at);
    o.AddComponent<VirtualCamera>();
    return o;
  }
  // Leaves close as the only active shot, so the next step sees a change of live camera.
  void Cut() {
    wide.SetActive(false);
    close.SetActive(true);
  }
};

TEST(CameraBrain, WithAFadeLengthACutKeepsTheOldViewForThatLongInRealSeconds) {
  CutScene s;
  s.brain.cutFadeSeconds = 0.25f;
  s.close.SetActive(false);
  // This step gives the brain its first camera; a fade needs an earlier one to come from.
  s.engine.Step(0.01);
  EXPECT_FALSE(s.brain.Fading()) << "the first shot is no cut";
  EXPECT_EQ(CameraBrain::FadingIn(s.engine), nullptr);

  s.Cut();
  s.engine.Step(0.01);
  ASSERT_TRUE(s.brain.Fading());
  EXPECT_EQ(s.brain.Fading()->position, (Vec3{0, 3, -10})) << "where the brain stood before the cut";
  // The step that notices the cut does not count towards the fade: 0.01 s has passed, yet the
  // weight is still 0.
  EXPECT_EQ(s.brain.Fading()->weight, 0);
  EXPECT_EQ(s.main.Position(), (Vec3{1, 2, -5})) << "the camera itself is on the new shot at once";
  EXPECT_EQ(CameraBrain::FadingIn(s.engine), &s.brain);

  Time::SetScale(0);  // a paused game still finishes the fade
  // The weight is elapsed time over fade length: 0.125 / 0.25 = 0.5. The second step of 0.125
  // reaches the full length and ends the fade.
  s.engine.Step(0.125);
  ASSERT_TRUE(s.brain.Fading());
  EXPECT_NEAR(s.brain.Fading()->weight, 0.5f, 1e-6f);
  s.engine.Step(0.125);
  EXPECT_FALSE(s.brain.Fading());
  EXPECT_EQ(CameraBrain::FadingIn(s.engine), nullptr);
  // The scale is set through a static call, not on this engine, so it is put back for the tests
  // that run afterwards.
  Time::SetScale(1);
}

TEST(CameraBrain, WithoutAFadeLengthACutStaysACut) {
  CutScene s;
  // cutFadeSeconds keeps its default here, which must mean no fade.
  s.close.SetActive(false);
  s.engine.Step(0.01);
  s.Cut();
  s.engine.Step(0.01);
  EXPECT_FALSE(s.brain.Fading());
  EXPECT_EQ(s.main.Position(), (Vec3{1, 2, -5}));
}

TEST(CameraBrain, ACutDuringAFadeFadesFromTheNewestView) {
  CutScene s;
  s.brain.cutFadeSeconds = 1;
  s.close.SetActive(false);
  s.engine.Step(0.01);
  s.Cut();
  // Starts the first fade, from wide to close, and puts the brain at close's position.
  s.engine.Step(0.5);
  s.close.SetActive(false);
  s.wide.SetActive(true);
  // Going back to wide during that fade is a new cut. Had the old fade simply run on, its weight
  // would now be 0.01 / 1 = 0.01 and its position still that of wide.
  s.engine.Step(0.01);
  ASSERT_TRUE(s.brain.Fading());
  EXPECT_EQ(s.brain.Fading()->position, (Vec3{1, 2, -5}));
  EXPECT_EQ(s.brain.Fading()->weight, 0) << "the new fade starts over";
}

}  // namespace
}  // namespace procession
