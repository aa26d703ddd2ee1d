/*
 * Writes the two gains to the camera's noise stage.
 */
#include "tween/tween_vcam_noise.h"

namespace procession {

void TweenVCamNoise::FindTargets() { *camera_ = GetComponent<VirtualCamera>(); }

void TweenVCamNoise::WriteTarget(Vec2 gains) {
  VirtualCamera* camera = camera_->Get();
  CameraNoise* noise = camera ? camera->Noise() : nullptr;
  // Returns before the capture, so a relative origin comes from the first noise stage that is
  // actually there.
  if (!noise) return;
  if (relative) {
    origin_->CaptureOnce({noise->AmplitudeGain(), noise->FrequencyGain()});
    gains = gains + origin_->value;
  }
  noise->SetAmplitudeGain(gains.x);
  noise->SetFrequencyGain(gains.y);
}

}  // namespace procession
