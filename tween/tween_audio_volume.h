#pragma once
// Animates the audio source's volume. With `relative` the value is added to the origin (the volume when first
// needed), else with `multiplier` it multiplies the origin.
#include "platform/audio.h"
#include "tween/tween_component.h"

namespace procession {

inline constexpr TweenTraits kTweenAudioVolumeTraits{
    .activeWhenIn = true,
    .destroyWhenOut = true,
    .disactiveWhenOut = true,
    .delays = true,
    .ignoreTimeScale = true,
    .externalTimes = true,
    .timeProperties = true,
    .startStateGuard = true,
    .inSteps = TweenInSteps::StateEvent,
    .outSteps = TweenOutSteps::StateEventDestroyDeactivate,
};

class TweenAudioVolume : public TweenComponent<TweenAudioVolume, float, kTweenAudioVolumeTraits> {
 public:
  TweenAudioVolume() {
    valueIn = 2;
    valueOut = 1;
  }

  bool relative = false;
  bool multiplier = false;

  float OriginValue() const { return origin_->value; }

 private:
  friend TweenComponent;
  void FindTargets();
  void WriteTarget(float value);

  Transient<Ref<AudioSource>> source_;
  Transient<TweenOrigin<float>> origin_;
};

}  // namespace procession
