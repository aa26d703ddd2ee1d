#pragma once
// The ragdoll switch of a character: holds the bone rigid bodies, switches them between kinematic
// (moved by the animation) and physics-driven, turns the animation controller off while the
// ragdoll is on, and drops held props as loose physics copies.
#include <vector>

#include "platform/core/engine.h"
#include "platform/motion/animation.h"
#include "platform/motion/physics.h"

namespace procession {

class FXRagdollUtils : public Component {
 public:
  std::vector<Ref<RigidBody>> rigidbodies;  // the bones; filled by FindObjects
  Ref<AnimationController> animator;        // may be empty
  // Props that fall loose when the ragdoll turns on; each carries a rigid body (one without stays
  // held, with a warning line).
  std::vector<Ref<SceneObject>> detachableObjects;
  Ref<SceneObject> rigRoot;  // may be empty

  bool IsKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  // On: the bones go physics-driven, the controller off, and every active prop up to the first
  // inactive one is replaced by a loose copy. Off: the reverse, and every prop is shown again; the
  // loose copies stay where they fell.
  bool EnableRagdoll() const { return enableRagdoll_; }
  void SetEnableRagdoll(bool enable);

  // Authoring: collect the rigid bodies of the active objects under rigRoot, in hierarchy order.
  void FindObjects();
  // Authoring: take every listed bone's collider, joint and body out of the world.
  void RemoveAll();

 private:
  void DropProps();

  bool isKinematic_ = false;
  bool enableRagdoll_ = false;
};

}  // namespace procession
