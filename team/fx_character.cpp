/*
 * Stores each number written to it and hands it to the animation controller, or to the ragdoll
 * switch on the same object. A value is kept even without a controller, but nothing is sent again
 * when one is assigned later. The first frame sets only the side and override layers.
 */
#include "team/fx_character.h"

#include <algorithm>
#include <charconv>

#include "team/fx_ragdoll_utils.h"

namespace procession {

void FXCharacter::Fire(const char* prefix, int number) {
  if (!animator) return;
  // Sixteen characters hold any 32-bit int, at most 11 with its sign. to_chars adds no terminator,
  // so its end pointer bounds the append.
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  triggerName_.assign(prefix);
  triggerName_.append(digits, end);
  animator->SetTrigger(triggerName_);
}

void FXCharacter::SetDance(int dance) {
  dance_ = dance;
  Fire("Dance_", dance_);
}

void FXCharacter::SetWalk(int walk) {
  walk_ = walk;
  Fire("Walk_", walk_);
}

void FXCharacter::SetDancePercent(float percent) {
  // A percent of 0.25 gives the slump layer weight 0.75; 1.5 is stored as 1 and gives weight 0.
  dancePercent_ = std::clamp(percent, 0.0f, 1.0f);
  // Every character's controller has the slump layer, so its count is not checked here.
  if (animator) animator->SetLayerWeight(kSlumpLayer, 1 - dancePercent_);
}

void FXCharacter::SetCycleOffset(float offset) {
  cycleOffset_ = offset;
  if (animator) animator->SetFloat("CycleOffset", cycleOffset_);
}

void FXCharacter::SetDanceSpeed(float speed) {
  danceSpeed_ = speed;
  if (animator) animator->SetSpeed(danceSpeed_);
}

void FXCharacter::SetEnableRagdoll(bool enable) {
  enableRagdoll_ = enable;
  if (FXRagdollUtils* ragdoll = GetComponent<FXRagdollUtils>()) ragdoll->SetEnableRagdoll(enable);
}

void FXCharacter::SetLayer(int layer, float weight, int layerCount) {
  // The animator must have been checked by the caller. With a count of 4, layer 3 is set and layer
  // 4 is skipped.
  if (layer < layerCount) animator->SetLayerWeight(layer, weight);
}

void FXCharacter::OnFirstFrame() {
  if (!animator) return;
  // Layers the controller lacks are skipped one by one; the rest of the set-up goes on.
  const int layers = animator->LayerCount();
  // A leader gets weight 0 on both side layers, whatever isLeftSide says.
  const bool right = !isLeader && !isLeftSide;
  const bool left = !isLeader && isLeftSide;
  SetLayer(kRightSideLayer, right ? 1.0f : 0.0f, layers);
  SetLayer(kLeftSideLayer, left ? 1.0f : 0.0f, layers);
  if (idleOverride) {
    SetLayer(kIdleLayer, 1, layers);
    Fire("Idle_", idleAnimation);
  }
  if (runningOverride) {
    SetLayer(kRunningLayer, 1, layers);
    Fire("Running_", runningAnimation);
  }
}

}  // namespace procession
