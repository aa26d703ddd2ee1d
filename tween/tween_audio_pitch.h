#pragma once
// Animates the audio source's pitch. With `relative` the value is added to the origin (the pitch when first
// needed), else with `multiplier` it multiplies the origin.
#include "platform/audio/audio.h"
#include "tween/value_tween.h"

namespace procession {

inline constexpr TweenTraits kTweenAudioPitchTraits = kCommonTweenTraits;

class TweenAudioPitch : public ValueTween<TweenAudioPitch, kTweenAudioPitchTraits, AudioSource, &AudioSource::Pitch,
                                          &AudioSource::SetPitch> {
 public:
  TweenAudioPitch() {
    valueIn = 2;
    valueOut = 1;
  }
};

}  // namespace procession
