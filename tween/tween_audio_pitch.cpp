/*
 * Writes the tweened pitch to the audio source, if present.
 */
#include "tween/tween_audio_pitch.h"

namespace procession {

void TweenAudioPitch::FindTargets() { *source_ = GetComponent<AudioSource>(); }

void TweenAudioPitch::WriteTarget(float value) {
  AudioSource* source = source_->Get();
  if (!source) return;
  // Must precede SetPitch, or the origin would be this tween's own output.
  if (relative || multiplier) origin_->CaptureOnce(source->Pitch());
  source->SetPitch(RelativeOrMultiplied(value, origin_->value, relative, multiplier));
}

}  // namespace procession
