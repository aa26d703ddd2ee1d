/*
 * Chooses the live virtual camera, by priority and then by how recently it was enabled, and copies
 * its owner's position and rotation onto the camera brain's owner at each update.
 */
#include "platform/vcam.h"

namespace procession {
namespace {

uint64_t nextActivation = 0;

void FindLive(const SceneObject& o, VirtualCamera*& best) {
  if (!o.ActiveInHierarchy()) return;
  for (const auto& c : o.Components()) {
    auto* cam = dynamic_cast<VirtualCamera*>(c.get());
    if (!cam || cam->IsDestroyed() || !cam->IsActiveAndEnabled()) continue;
    // Among equal priorities the later enabled wins: of two at 10 with orders 3 and 5, the second
    // is chosen, whichever the walk meets first.
    if (!best || cam->Priority() > best->Priority() ||
        (cam->Priority() == best->Priority() && cam->ActivationOrder() > best->ActivationOrder()))
      best = cam;
  }
  for (const auto& child : o.Children()) FindLive(*child, best);
}

}  // namespace

void VirtualCamera::OnEnable() { activationOrder_ = ++nextActivation; }

VirtualCamera* VirtualCamera::Live(const Engine& engine) {
  VirtualCamera* best = nullptr;
  for (const auto& root : engine.Roots()) FindLive(*root, best);
  return best;
}

void CameraBrain::Update() {
  VirtualCamera* live = VirtualCamera::Live(Owner().GetEngine());
  following_ = live;
  if (!live || &live->Owner() == &Owner()) return;
  Owner().SetPosition(live->Owner().Position());
  Owner().SetRotation(live->Owner().Rotation());
}

}  // namespace procession
