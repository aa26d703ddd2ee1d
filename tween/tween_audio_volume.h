#pragma once
// Animates the audio source's volume. With `relative` the value is added to the origin (the volume when first
// needed), else with `multiplier` it multiplies the origin.
#include "platform/audio/audio.h"
#include "tween/value_tween.h"

namespace procession {

inline constexpr TweenTraits kTweenAudioVolumeTraits = kCommonTweenTraits;

class TweenAudioVolume : public ValueTween<TweenAudioVolume, kTweenAudioVolumeTraits, AudioSource, &AudioSource::Volume,
                                           &AudioSource::SetVolume> {
 public:
  TweenAudioVolume() {
    valueIn = 2;
    valueOut = 1;
  }
};

}  // namespace procession
