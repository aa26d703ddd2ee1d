#pragma once
// Animates the blend weight of its scene object's post-processing volume. Its animations start to
// move at once: it has no delays. With `relative` the value is added to the origin (the weight
// when first needed), else with `multiplier` it multiplies the origin.
#include "platform/postprocess.h"
#include "tween/tween_component.h"

namespace procession {

inline constexpr TweenTraits kTweenPostProcessVolumeWeightTraits{
    .activeWhenIn = true,
    .destroyWhenOut = true,
    .disactiveWhenOut = true,
    .ignoreTimeScale = true,
    .externalTimes = true,
    .timeProperties = true,
    .startStateGuard = true,
    .inSteps = TweenInSteps::StateEvent,
    .outSteps = TweenOutSteps::StateEventDestroyDeactivate,
};

class TweenPostProcessVolumeWeight
    : public TweenComponent<TweenPostProcessVolumeWeight, float, kTweenPostProcessVolumeWeightTraits> {
 public:
  TweenPostProcessVolumeWeight() {
    valueIn = 1;
    valueOut = 0;
    timeIn = 1;
    timeOut = 1;
  }

  bool relative = false;
  bool multiplier = false;

  float OriginValue() const { return origin_->value; }

 private:
  friend TweenComponent;
  void FindTargets();
  void WriteTarget(float value);

  Transient<Ref<PostProcessVolume>> volume_;
  Transient<TweenOrigin<float>> origin_;
};

}  // namespace procession
