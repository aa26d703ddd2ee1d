/*
 * Puts a coffin, its lid and a body into a small scene and checks how the coffin moves with a
 * target. Until it is switched kinematic, it trails the target at the offset measured on the first
 * frame; after the switch it stays put. The same switch reaches both rigid bodies and, inverted,
 * the ragdoll of the body.
 */
#include "team/fx_coffin.h"

#include <gtest/gtest.h>

#include "support/team_fixture.h"
#include "team/fx_character.h"
#include "team/fx_ragdoll_utils.h"

namespace procession {
namespace {

class FXCoffinTest : public ::testing::Test {
 protected:
  FXCoffinTest() {
    Engine::BuildScope scope(engine);
    target = &engine.CreateObject("Shoulders");
    target->SetLocalPosition({1, 2, 0});
    SceneObject& object = engine.CreateObject("Coffin");
    object.SetLocalPosition({1, 3, 0});
    coffin = &object.AddComponent<FXCoffin>();
    coffin->followTarget = target;
    coffin->main = &object.AddComponent<RigidBody>();
    coffin->cover = &engine.CreateObject("Lid", &object).AddComponent<RigidBody>();
    SceneObject& bodyObject = engine.CreateObject("Body", &object);
    coffin->body = &testing::AddCharacter(bodyObject);
    bodyObject.AddComponent<FXRagdollUtils>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(0.25);
  }

  Engine engine;
  SceneObject* target = nullptr;
  FXCoffin* coffin = nullptr;
};

TEST_F(FXCoffinTest, KeepsItsFirstFrameOffsetToTheTargetWhileNotKinematic) {
  // Set on the body directly, not through the coffin's own switch, which would end the following
  // under test.
  coffin->main->SetIsKinematic(true);  // authored kinematic, so only the follow moves it
  Frames(1);
  // Coffin (1, 3, 0) minus target (1, 2, 0); with the target at (4, 0, 0) this puts the coffin at
  // (4, 1, 0).
  EXPECT_EQ(coffin->FollowOffset(), Vec3(0, 1, 0));
  target->SetLocalPosition({4, 0, 0});
  Frames(1);
  EXPECT_EQ(coffin->Owner().Position(), Vec3(4, 1, 0));
}

TEST_F(FXCoffinTest, IsKinematicSwitchesBothBodiesAndTheBodysRagdoll) {
  for (bool kinematic : {true, false}) {
    coffin->SetIsKinematic(kinematic);
    EXPECT_EQ(coffin->main->IsKinematic(), kinematic);
    EXPECT_EQ(coffin->cover->IsKinematic(), kinematic);
    EXPECT_EQ(coffin->body->EnableRagdoll(), !kinematic);
    EXPECT_EQ(coffin->body->GetComponent<FXRagdollUtils>()->EnableRagdoll(), !kinematic);
  }
}

TEST_F(FXCoffinTest, OnceKinematicItStaysWhereItIs) {
  Frames(1);
  coffin->SetIsKinematic(false);
  coffin->SetIsKinematic(true);  // fallen, then standing again
  const Vec3 at = coffin->Owner().Position();
  // Still following, the coffin would go to about (-3, -2, 0).
  target->SetLocalPosition({-3, -3, 0});
  Frames(2);
  EXPECT_EQ(coffin->Owner().Position(), at);
}

}  // namespace
}  // namespace procession
