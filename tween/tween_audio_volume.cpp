/*
 * Writes the tweened volume to the audio source, if present.
 */
#include "tween/tween_audio_volume.h"

namespace procession {

void TweenAudioVolume::FindTargets() { *source_ = GetComponent<AudioSource>(); }

void TweenAudioVolume::WriteTarget(float value) {
  AudioSource* source = source_->Get();
  if (!source) return;
  // Must precede SetVolume, or the origin would be this tween's own output.
  if (relative || multiplier) origin_->CaptureOnce(source->Volume());
  source->SetVolume(RelativeOrMultiplied(value, origin_->value, relative, multiplier));
}

}  // namespace procession
