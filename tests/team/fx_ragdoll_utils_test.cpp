/*
 * Checks how a character turns into a ragdoll and back: bones go dynamic, the animation controller
 * stops, and held props are swapped for free copies at the scene root. The fixture builds one
 * character carrying the ragdoll and controller components, Prop hangs props under it and
 * registers them, and LooseCopies finds what was dropped. Tests call the component directly and
 * step the engine where physics or a delayed removal has to act. The order of the prop list
 * matters, since the walk over it can end early.
 */
#include "team/fx_ragdoll_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/team_fixture.h"
#include "team/fx_utils.h"

namespace procession {
namespace {

class FXRagdollUtilsTest : public ::testing::Test {
 protected:
  // The controller is linked by hand here, so a test of the automatic lookup has to clear the link
  // first.
  FXRagdollUtilsTest() : character(engine.CreateObject("Character")) {
    ragdoll = &character.AddComponent<FXRagdollUtils>();
    animator = &character.AddComponent<AnimationController>();
    animator->SetStateMachine(testing::TestMachine());
    ragdoll->animator = animator;
  }
  // A held prop under the character: a kinematic body and an effect component.
  SceneObject& Prop(const std::string& name, Vec3 at, bool active = true) {
    // Props enter the list in call order, and the walk follows that order, so tests create them in
    // the sequence they want visited.
    SceneObject& prop = engine.CreateObject(name, &character);
    prop.SetLocalPosition(at);
    prop.AddComponent<RigidBody>().SetIsKinematic(true);
    prop.AddComponent<BoxCollider>();
    prop.AddComponent<FXUtils>();
    prop.SetActive(active);
    ragdoll->detachableObjects.push_back(&prop);
    return prop;
  }
  // Searches the scene roots alone: a held prop is a child of the character, so it is not counted
  // although its copy carries the same name.
  std::vector<SceneObject*> LooseCopies(const std::string& name) const {
    std::vector<SceneObject*> out;
    for (const auto& root : engine.Roots())
      if (root->Name() == name) out.push_back(root.get());
    return out;
  }

  // Must stay declared before character, because members are built in declaration order and
  // character binds to an object this engine creates.
  Engine engine;
  SceneObject& character;
  FXRagdollUtils* ragdoll = nullptr;
  AnimationController* animator = nullptr;
};

TEST_F(FXRagdollUtilsTest, SwitchingOnMakesTheBonesDynamicAndStopsTheController) {
  SceneObject& bone = engine.CreateObject("Bone", &character);
  RigidBody& body = bone.AddComponent<RigidBody>();
  ragdoll->rigidbodies = {&body};
  for (bool on : {true, false, true}) {
    ragdoll->SetEnableRagdoll(on);
    EXPECT_EQ(ragdoll->EnableRagdoll(), on);
    EXPECT_EQ(ragdoll->IsKinematic(), !on);
    EXPECT_EQ(body.IsKinematic(), !on);
    EXPECT_EQ(animator->Enabled(), !on);
  }
}

TEST_F(FXRagdollUtilsTest, DetachableWalkStopsAtTheFirstInactivePropAndSwitchingOffShowsAll) {
  character.SetLocalPosition({10, 0, 0});
  SceneObject& a = Prop("A", {1, 2, 0});
  SceneObject& b = Prop("B", {0, 1, 0}, false);
  SceneObject& c = Prop("C", {0, 3, 0});
  // A is copied and hidden, B is inactive and ends the walk, so C behind it stays active and gets
  // no copy.
  ragdoll->SetEnableRagdoll(true);
  ASSERT_EQ(LooseCopies("A").size(), 1u);
  EXPECT_TRUE(LooseCopies("B").empty());
  EXPECT_TRUE(LooseCopies("C").empty());
  EXPECT_FALSE(a.ActiveSelf());
  EXPECT_FALSE(b.ActiveSelf());
  EXPECT_TRUE(c.ActiveSelf());

  SceneObject& copy = *LooseCopies("A")[0];
  EXPECT_EQ(copy.Parent(), nullptr);
  // The character stands at x 10 and the prop at local (1, 2, 0), so the unparented copy has to
  // carry the sum as its own position.
  EXPECT_EQ(copy.Position(), Vec3(11, 2, 0)) << "placed where the prop was held";
  EXPECT_FALSE(copy.GetComponent<RigidBody>()->IsKinematic());
  // The check comes after a step, so a removal that completes during the step is accepted too.
  engine.Step(0.25);
  EXPECT_EQ(copy.GetComponent<FXUtils>(), nullptr) << "no effect behaviour acts on the loose copy";
  EXPECT_NE(a.GetComponent<FXUtils>(), nullptr);

  ragdoll->SetEnableRagdoll(false);
  // B was inactive before the ragdoll was switched on, yet it is shown as well: switching off does
  // not restore earlier states.
  for (SceneObject* prop : {&a, &b, &c}) EXPECT_TRUE(prop->ActiveSelf());
  EXPECT_EQ(LooseCopies("A").size(), 1u) << "the loose copy stays";
}

TEST_F(FXRagdollUtilsTest, APropWithoutARigidBodyStaysInTheHandWithOneLineAndTheWalkGoesOn) {
  // Made without Prop, which would add a body. It comes first in the list, so the copy of A proves
  // that a missing body skips one entry, unlike an inactive prop, which ends the walk.
  SceneObject& bare = engine.CreateObject("Bare", &character);
  ragdoll->detachableObjects.push_back(&bare);
  SceneObject& a = Prop("A", {0, 0, 0});
  LogCapture log;
  ragdoll->SetEnableRagdoll(true);
  EXPECT_TRUE(LooseCopies("Bare").empty());
  EXPECT_TRUE(bare.ActiveSelf()) << "still held";
  EXPECT_EQ(LooseCopies("A").size(), 1u);
  EXPECT_FALSE(a.ActiveSelf());
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains("Bare"));
}

TEST_F(FXRagdollUtilsTest, EachSwitchOnAfterAnOffMakesNewCopiesButTwoOnsInARowDoNot) {
  Prop("A", {0, 0, 0});
  ragdoll->SetEnableRagdoll(true);
  ragdoll->SetEnableRagdoll(true);
  EXPECT_EQ(LooseCopies("A").size(), 1u);
  // Switching off shows A again, which lets the next switch on copy it once more; the first copy
  // remains, so the count is 1 + 1 = 2.
  ragdoll->SetEnableRagdoll(false);
  ragdoll->SetEnableRagdoll(true);
  EXPECT_EQ(LooseCopies("A").size(), 2u);
}

TEST_F(FXRagdollUtilsTest, LooseCopiesFallUnderPhysics) {
  SceneObject& a = Prop("A", {0, 5, 0});
  ragdoll->SetEnableRagdoll(true);
  SceneObject& copy = *LooseCopies("A")[0];
  // Thirty steps make half a second. With gravity near 9.8 a free fall covers about 1.2 in that
  // time, well past the 0.5 the check asks for.
  for (int i = 0; i < 30; ++i) engine.Step(1.0 / 60);
  EXPECT_LT(copy.Position().y, 4.5f);
  EXPECT_EQ(a.Position().y, 5) << "the held prop stays where it was";
}

TEST_F(FXRagdollUtilsTest, FindObjectsCollectsActiveBodiesInHierarchyOrderAndTakesTheController) {
  SceneObject& root = engine.CreateObject("Rig", &character);
  SceneObject& hips = engine.CreateObject("Hips", &root);
  SceneObject& leg = engine.CreateObject("Leg", &hips);
  SceneObject& hidden = engine.CreateObject("Hidden", &hips);
  SceneObject& spine = engine.CreateObject("Spine", &root);
  // Listed parent first, then its children, then the next sibling: Leg comes before Spine because
  // it hangs under Hips.
  RigidBody* bodies[] = {&hips.AddComponent<RigidBody>(), &leg.AddComponent<RigidBody>(),
                         &spine.AddComponent<RigidBody>()};
  // This object is active itself but sits below an inactive one, so its body must be left out
  // along with the one on Hidden.
  engine.CreateObject("Under hidden", &hidden).AddComponent<RigidBody>();
  hidden.AddComponent<RigidBody>();
  hidden.SetActive(false);
  ragdoll->animator = nullptr;

  ragdoll->FindObjects();  // no rig root: nothing changes
  EXPECT_TRUE(ragdoll->rigidbodies.empty());
  EXPECT_FALSE(ragdoll->animator);

  ragdoll->rigRoot = &root;
  // A list that already holds the spine must be replaced: appending would give four entries, and a
  // kept first entry would break the order.
  ragdoll->rigidbodies = {bodies[2]};
  ragdoll->FindObjects();
  ASSERT_EQ(ragdoll->rigidbodies.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(ragdoll->rigidbodies[i].Get(), bodies[i]);
  EXPECT_EQ(ragdoll->animator.Get(), animator);
}

TEST_F(FXRagdollUtilsTest, RemoveAllTakesEachBonesColliderJointAndBodyOut) {
  SceneObject& upper = engine.CreateObject("Upper", &character);
  SceneObject& lower = engine.CreateObject("Lower", &upper);
  RigidBody& upperBody = upper.AddComponent<RigidBody>();
  upper.AddComponent<CapsuleCollider>();
  RigidBody& lowerBody = lower.AddComponent<RigidBody>();
  lower.AddComponent<CapsuleCollider>();
  lower.AddComponent<RevoluteJoint>().connectedBody = &upperBody;
  ragdoll->rigidbodies = {&upperBody, &lowerBody};
  engine.Step(0.25);
  PhysicsWorld& world = PhysicsWorld::For(engine);
  EXPECT_EQ(world.JointCount(), 1u);

  ragdoll->RemoveAll();
  // The world's counts drop within the call, before another step; the components themselves are
  // looked for after the next one.
  EXPECT_EQ(world.JointCount(), 0u);
  EXPECT_EQ(world.ColliderCount(), 0u);
  EXPECT_FALSE(upperBody.InWorld());
  EXPECT_EQ(ragdoll->rigidbodies.size(), 2u) << "the list itself is not cleared";
  engine.Step(0.25);
  EXPECT_EQ(lower.GetComponent<RevoluteJoint>(), nullptr);
  EXPECT_EQ(lower.GetComponent<Collider>(), nullptr);
  EXPECT_EQ(lower.GetComponent<RigidBody>(), nullptr);
}

}  // namespace
}  // namespace procession
