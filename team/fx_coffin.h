#pragma once
// The coffin the bearers carry: it keeps its first-frame distance to a follow target while it is
// not kinematic, and switches its body and lid between kinematic and physics-driven together with
// the ragdoll of the body lying in it.
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/motion/physics.h"

namespace procession {

class FXCharacter;

class FXCoffin : public Component {
 public:
  Ref<SceneObject> followTarget;
  Ref<RigidBody> main;    // the coffin's body
  Ref<RigidBody> cover;   // its lid
  Ref<FXCharacter> body;  // the character lying in it

  // Kinematic: both rigid bodies are kinematic, the body's ragdoll is off and the coffin holds
  // still; not kinematic: both are physics-driven, the body's ragdoll is on and the coffin follows.
  bool IsKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  Vec3 FollowOffset() const { return followOffset_; }

  void OnFirstFrame() override;
  void Update() override;

 private:
  Vec3 followOffset_;
  bool isKinematic_ = false;
};

}  // namespace procession
