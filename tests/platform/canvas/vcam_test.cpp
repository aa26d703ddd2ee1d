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
  EXPECT_EQ(VirtualCamera::Live(engine), &f) << "equal priority: the one activated last";
  m.Owner().SetActive(false);
  m.Owner().SetActive(true);
  EXPECT_EQ(VirtualCamera::Live(engine), &m) << "activating its object makes it the latest";
  m.SetPriority(0);
  f.Owner().SetActive(false);
  EXPECT_EQ(VirtualCamera::Live(engine), &m) << "priority 0 ties with Low; M was activated after it";
  low.SetPriority(1);
  EXPECT_EQ(VirtualCamera::Live(engine), &low);
  low.SetEnabled(false);
  m.Owner().SetActive(false);
  EXPECT_EQ(VirtualCamera::Live(engine), nullptr);
}

TEST(VirtualCamera, LiveSeesOnlyItsOwnEnginesCamerasUnderActiveParentsCopiesIncludedUntilDestroyed) {
  Engine engine, other;
  other.CreateObject("Elsewhere").AddComponent<VirtualCamera>().SetPriority(99);
  SceneObject& rig = engine.CreateObject("Rig");
  auto& cam = engine.CreateObject("Shot", &rig).AddComponent<VirtualCamera>();
  EXPECT_EQ(VirtualCamera::Live(engine), &cam) << "the other engine's camera is not this one's";
  SceneObject& copy = engine.Instantiate(cam.Owner());
  auto* copied = copy.GetComponent<VirtualCamera>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(VirtualCamera::Live(engine), copied) << "the copy was activated last";
  engine.Destroy(copy);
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
  EXPECT_EQ(main.Position(), (Vec3{1, 7, -10}));
  EXPECT_NEAR(main.Rotation().ToEuler().y, 90, 1e-3f);
  shot.SetActive(false);
  engine.Step();
  EXPECT_EQ(brain.Following(), nullptr);
  EXPECT_EQ(main.Position(), (Vec3{1, 7, -10}));
}

}  // namespace
}  // namespace procession
