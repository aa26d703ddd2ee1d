/*
 * Drives scene objects through the fixture's engine and compares what happens with expected
 * journals and placements. Probes note their life calls in a journal, and Take empties it, so an
 * expected list covers only the calls since the Take before it. Creation and enabling show up as
 * soon as a probe is added to an active object, while first-frame, update and destruction calls
 * need an engine step. The later tests read activity, child lookup and transforms straight from
 * the object tree, without stepping.
 */
#include "platform/core/scene_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "support/engine_fixture.h"

namespace procession {
namespace {

using namespace procession::testing;

class SceneObjectTest : public EngineFixture {};

TEST_F(SceneObjectTest, LifeCallsRunInOrderAcrossFrames) {
  auto& o = engine.CreateObject("a");
  AddProbe(o, "a");
  EXPECT_EQ(Take(), (Lines{"a:create", "a:enable"}));
  engine.Step();
  EXPECT_EQ(Take(), (Lines{"a:first", "a:update"}));
  engine.Step();
  EXPECT_EQ(Take(), (Lines{"a:update"}));
  engine.Destroy(o);
  engine.Step();
  EXPECT_EQ(Take(), (Lines{"a:update", "a:disable", "a:destroy"}));
}

TEST_F(SceneObjectTest, ComponentOnInactiveObjectIsCreatedAtFirstActivation) {
  auto& parent = engine.CreateObject("parent");
  parent.SetActive(false);
  auto& child = engine.CreateObject("child", &parent);
  AddProbe(child, "c");
  engine.Step();
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(child.ActiveInHierarchy());
  parent.SetActive(true);
  EXPECT_EQ(Take(), (Lines{"c:create", "c:enable"}));
  parent.SetActive(false);
  // Switching off and on before the first frame repeats neither creation nor the first-frame call,
  // which is still pending for the next step.
  parent.SetActive(true);
  EXPECT_EQ(Take(), (Lines{"c:disable", "c:enable"}));
  engine.Step();
  EXPECT_EQ(Take(), (Lines{"c:first", "c:update"}));
}

TEST_F(SceneObjectTest, DisabledComponentGetsNoFirstFrameUntilEnabled) {
  auto& o = engine.CreateObject("a");
  auto& p = AddProbe(o, "a");
  p.SetEnabled(false);
  EXPECT_EQ(Take(), (Lines{"a:create", "a:enable", "a:disable"}));
  engine.Step();
  EXPECT_TRUE(Take().empty());
  AddProbe(engine.CreateObject("b"), "b");
  p.SetEnabled(true);
  engine.Step();
  // First-frame calls keep the order of creation, not the order of enabling.
  EXPECT_EQ(Take(), (Lines{"b:create", "b:enable", "a:enable", "a:first", "b:first", "a:update", "b:update"}));
}

TEST_F(SceneObjectTest, UpdatesFollowCreationOrderAndNewComponentsWaitAFrame) {
  auto& a = engine.CreateObject("a");
  auto& b = engine.CreateObject("b");
  AddProbe(b, "b");
  // The probe on b is added before the one on a, though a is the older object, so the expected
  // order follows components, not objects.
  AddProbe(a, "a");
  engine.Step();
  EXPECT_EQ(Take(),
            (Lines{"b:create", "b:enable", "a:create", "a:enable", "b:first", "a:first", "b:update", "a:update"}));

  struct Spawner : Component {
    EngineFixture* test;
    bool done = false;
    // The flag limits the spawning to one update; without it later steps would add more "late"
    // lines.
    void Update() override {
      if (done) return;
      done = true;
      test->AddProbe(GetSceneObject()->GetEngine().CreateObject("late"), "late");
    }
  };
  auto& s = engine.CreateObject("s").AddComponent<Spawner>();
  // The object is active, but Update first runs inside Step, so setting the pointer here is early
  // enough.
  s.test = this;
  engine.Step();  // Spawner's first frame and update; "late" is created inside that update
  EXPECT_EQ(Take(), (Lines{"b:update", "a:update", "late:create", "late:enable"}));
  engine.Step();
  EXPECT_EQ(Take(), (Lines{"late:first", "b:update", "a:update", "late:update"}));
}

TEST_F(SceneObjectTest, ActivityIsInheritedFromParents) {
  auto& a = engine.CreateObject("a");
  auto& b = engine.CreateObject("b", &a);
  auto& c = engine.CreateObject("c", &b);
  b.SetActive(false);
  EXPECT_TRUE(a.ActiveInHierarchy());
  EXPECT_FALSE(b.ActiveInHierarchy());
  EXPECT_FALSE(c.ActiveInHierarchy());
  EXPECT_TRUE(c.ActiveSelf());
  a.SetActive(false);
  b.SetActive(true);
  // One inactive ancestor is enough: b is on again, but a is now off.
  EXPECT_FALSE(c.ActiveInHierarchy());
  a.SetActive(true);
  EXPECT_TRUE(c.ActiveInHierarchy());
}

TEST_F(SceneObjectTest, FindChildByNameAndPath) {
  auto& a = engine.CreateObject("a");
  auto& b = engine.CreateObject("b", &a);
  auto& c = engine.CreateObject("c", &b);
  EXPECT_EQ(a.FindChild("b"), &b);
  EXPECT_EQ(a.FindChild("b/c"), &c);
  // A plain name matches direct children only, and c is a grandchild; the engine-wide search below
  // does find it.
  EXPECT_EQ(a.FindChild("c"), nullptr);
  EXPECT_EQ(a.FindChild("b/x"), nullptr);
  EXPECT_EQ(engine.FindObject("c"), &c);
}

TEST_F(SceneObjectTest, WorldPlacementComposesParents) {
  auto& a = engine.CreateObject("a");
  auto& b = engine.CreateObject("b", &a);
  a.SetLocalPosition({10, 0, 0});
  a.SetLocalEulerAngles({0, 0, 90});
  a.SetLocalScale({2, 2, 2});
  b.SetLocalPosition({1, 0, 0});
  // Scale, then rotation, then offset: (1,0,0) doubles to (2,0,0), turns 90 degrees about z to
  // (0,2,0), and moves to (10,2,0).
  Vec3 p = b.Position();
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  // World placement has to be undone through the parent: world zero is (-10,0,0) from a, which
  // turns back to (0,10,0) and halves to a local (0,5,0).
  b.SetPosition({0, 0, 0});
  Vec3 back = b.Position();
  EXPECT_NEAR(back.x, 0, 1e-5);
  EXPECT_NEAR(back.y, 0, 1e-5);
  Vec3 e = b.Rotation().ToEuler();
  EXPECT_NEAR(e.z, 90, 1e-3);
  b.SetParent(nullptr, true);
  EXPECT_NEAR(b.Position().x, 0, 1e-5);
  EXPECT_NEAR(b.LocalEulerAngles().z, 90, 1e-3);
}

TEST_F(SceneObjectTest, ParentingThatKeepsTheWorldPlacementKeepsTheWorldScale) {
  auto& scaled = engine.CreateObject("scaled");
  scaled.SetLocalScale({2, 4, 0.5f});
  scaled.SetLocalPosition({3, 0, 0});
  auto& child = engine.CreateObject("child");
  child.SetLocalScale({1, 2, 1});
  // The local scale becomes world over parent: 1/2, 2/4 and 1/0.5 give 0.5, 0.5 and 2.
  child.SetParent(&scaled, true);
  EXPECT_EQ(child.LossyScale(), (Vec3{1, 2, 1}));
  EXPECT_EQ(child.LocalScale(), (Vec3{0.5f, 0.5f, 2}));
  EXPECT_NEAR(child.Position().x, 0, 1e-5);
  child.SetParent(nullptr, true);
  EXPECT_EQ(child.LocalScale(), (Vec3{1, 2, 1}));
  child.SetParent(&scaled);  // without keeping, the local scale stays
  EXPECT_EQ(child.LocalScale(), (Vec3{1, 2, 1}));
  EXPECT_EQ(child.LossyScale(), (Vec3{2, 8, 0.5f}));
}

}  // namespace
}  // namespace procession
