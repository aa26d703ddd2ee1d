/*
 * Copies a target's world position, then its world rotation, onto its own object.
 */
#include "team/animation_rig_utils.h"

namespace procession {

void AnimationRigUtils::SyncWorldPosAndRot(SceneObject& target) {
  SceneObject& self = Owner();
  self.SetPosition(target.Position());
  self.SetRotation(target.Rotation());
}

}  // namespace procession
