#pragma once
// Animates the blend weight of its scene object's post-processing volume. Its animations start to
// move at once: it has no delays. With `relative` the value is added to the origin (the weight
// when first needed), else with `multiplier` it multiplies the origin.
#include "platform/canvas/postprocess.h"
#include "tween/value_tween.h"

namespace procession {

inline constexpr TweenTraits kTweenPostProcessVolumeWeightTraits = [] {
  TweenTraits t = kCommonTweenTraits;
  t.delays = false;
  return t;
}();

class TweenPostProcessVolumeWeight
    : public ValueTween<TweenPostProcessVolumeWeight, kTweenPostProcessVolumeWeightTraits, PostProcessVolume,
                        &PostProcessVolume::Weight, &PostProcessVolume::SetWeight> {
 public:
  TweenPostProcessVolumeWeight() {
    valueIn = 1;
    valueOut = 0;
    timeIn = 1;
    timeOut = 1;
  }
};

}  // namespace procession
