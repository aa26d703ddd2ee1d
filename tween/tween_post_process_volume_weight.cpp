/*
 * Writes the blend weight; the origin is captured before the first change, so origin 0.5 and value
 * 0.5 give 1 relative, 0.25 multiplied.
 */
#include "tween/tween_post_process_volume_weight.h"

namespace procession {

void TweenPostProcessVolumeWeight::FindTargets() { *volume_ = GetComponent<PostProcessVolume>(); }

void TweenPostProcessVolumeWeight::WriteTarget(float value) {
  PostProcessVolume* volume = volume_->Get();
  if (!volume) return;
  if (relative || multiplier) origin_->CaptureOnce(volume->Weight());
  volume->SetWeight(RelativeOrMultiplied(value, origin_->value, relative, multiplier));
}

}  // namespace procession
