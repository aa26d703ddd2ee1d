#pragma once
// Animates the noise of its scene object's virtual camera: the first component is the amplitude
// gain, the second the frequency gain. With `relative` each is added to the origin, the pair of
// gains when first needed. A camera without a noise stage is left alone.
#include "platform/canvas/vcam.h"
#include "tween/tween_component.h"

namespace procession {

inline constexpr TweenTraits kTweenVCamNoiseTraits = kCommonTweenTraits;

class TweenVCamNoise : public TweenComponent<TweenVCamNoise, Vec2, kTweenVCamNoiseTraits> {
 public:
  bool relative = false;

  Vec2 OriginValue() const { return origin_->value; }

 private:
  friend TweenComponent;
  void FindTargets();
  void WriteTarget(Vec2 gains);

  Transient<Ref<VirtualCamera>> camera_;
  Transient<TweenOrigin<Vec2>> origin_;
};

}  // namespace procession
