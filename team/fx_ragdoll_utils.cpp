#include "team/fx_ragdoll_utils.h"

#include "team/fx_utils.h"

namespace procession {

namespace detail {

void CollectBodies(SceneObject& object, std::vector<Ref<RigidBody>>& out) {
  // An inactive object ends the descent, so children below it are left out even if their own flag
  // is on.
  if (!object.ActiveInHierarchy()) return;
  for (RigidBody* body : object.GetComponents<RigidBody>()) out.emplace_back(body);
  for (const auto& child : object.Children()) CollectBodies(*child, out);
}

}  // namespace detail

void FXRagdollUtils::SetIsKinematic(bool kinematic) {
  isKinematic_ = kinematic;
  for (auto& body : rigidbodies) {
    if (body) body->SetIsKinematic(kinematic);
  }
}

void FXRagdollUtils::SetEnableRagdoll(bool enable) {
  enableRagdoll_ = enable;
  SetIsKinematic(!enable);
  if (animator) animator->SetEnabled(!enable);
  if (enable) {
    DropProps();
    return;
  }
  for (auto& prop : detachableObjects) {
    if (prop) prop->SetActive(true);
  }
}

void FXRagdollUtils::DropProps() {
  for (auto& ref : detachableObjects) {
    SceneObject* prop = ref.Get();
    if (!prop) continue;
    // The walk ends at the first prop that is not shown, so a second switch-on copies nothing.
    if (!prop->ActiveSelf()) return;
    if (!prop->GetComponent<RigidBody>()) {
      // A copy without a body would hang in the air where the hand was; the prop stays held.
      Log::Warning("FXRagdollUtils on " + Owner().Name() + ": the prop " + prop->Name() +
                   " has no RigidBody and stays in the hand");
      continue;
    }
    SceneObject& copy = prop->GetEngine().Instantiate(*prop, nullptr);
    for (FXUtils* effect : copy.GetComponents<FXUtils>()) {
      effect->SetEnabled(false);
      copy.GetEngine().Destroy(*effect);
    }
    copy.GetComponent<RigidBody>()->SetIsKinematic(false);
    copy.SetPosition(prop->Position());
    copy.SetRotation(prop->Rotation());
    prop->SetActive(false);
  }
}

void FXRagdollUtils::FindObjects() {
  if (!rigRoot) return;
  rigidbodies.clear();
  detail::CollectBodies(*rigRoot, rigidbodies);
  // An animator that is already assigned is kept.
  if (!animator) animator = GetComponent<AnimationController>();
}

void FXRagdollUtils::RemoveAll() {
  // The list keeps its entries; they read as empty once the bodies are gone.
  for (auto& body : rigidbodies) {
    if (!body) continue;
    // The bone is reached through its body, so the body goes last, after the collider and the
    // joint.
    SceneObject& bone = body->Owner();
    if (Collider* collider = bone.GetComponent<Collider>()) collider->Remove();
    if (RevoluteJoint* joint = bone.GetComponent<RevoluteJoint>()) joint->Remove();
    body->Remove();
  }
}

}  // namespace procession
