/*
 * Switches the coffin's rigid bodies together with the ragdoll of the body inside, and otherwise
 * moves the coffin along with its target.
 */
#include "team/fx_coffin.h"

#include "team/fx_character.h"

namespace procession {

void FXCoffin::SetIsKinematic(bool kinematic) {
  isKinematic_ = kinematic;
  if (main) main->SetIsKinematic(kinematic);
  if (cover) cover->SetIsKinematic(kinematic);
  if (body) body->SetEnableRagdoll(!kinematic);
}

void FXCoffin::OnFirstFrame() {
  // At height 3 over a target at 1 the offset is 2, so a target risen to 4 puts the coffin at 6.
  if (followTarget) followOffset_ = Owner().Position() - followTarget->Position();
}

void FXCoffin::Update() {
  if (isKinematic_ || !followTarget) return;
  Owner().SetPosition(followTarget->Position() + followOffset_);
}

}  // namespace procession
