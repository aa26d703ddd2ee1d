/*
 * Checks that a rig under a moved and turned parent ends at its target's world pose.
 */
#include "team/animation_rig_utils.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

TEST(AnimationRigUtils, SyncTakesTheTargetsWorldPositionAndRotation) {
  Engine engine;
  SceneObject& parent = engine.CreateObject("Parent");
  // The parent makes local and world values differ: copying (1, 2, 3) as a local position would
  // put the rig at (3, 1, 3).
  parent.SetLocalPosition({5, 0, 0});
  parent.SetLocalEulerAngles({0, 0, 90});
  AnimationRigUtils& rig = engine.CreateObject("Rig", &parent).AddComponent<AnimationRigUtils>();
  SceneObject& target = engine.CreateObject("Target");
  target.SetLocalPosition({1, 2, 3});
  target.SetLocalEulerAngles({0, 0, 30});
  rig.SyncWorldPosAndRot(target);
  const Vec3 at = rig.Owner().Position();
  EXPECT_NEAR(at.x, 1, 1e-5);
  EXPECT_NEAR(at.y, 2, 1e-5);
  EXPECT_NEAR(at.z, 3, 1e-5);
  EXPECT_NEAR(rig.Owner().Rotation().ToEuler().z, 30, 1e-3);
}

}  // namespace
}  // namespace procession
