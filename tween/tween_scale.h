#pragma once
// Animates the local scale of its scene object. Axes whose flag is off keep the current scale
// (by default z is never touched); with `relative` the origin scale is added, not multiplied. The
// start state is applied at creation, so a creator's In or ForceSetState right after creating the
// object is never overwritten.
#include "tween/tween_component.h"

namespace procession {

inline constexpr TweenTraits kTweenScaleTraits = [] {
  TweenTraits t = kCommonTweenTraits;
  t.activeWhenIn = false;
  t.destroyWhenOut = false;
  t.disactiveWhenOut = false;
  t.triggerOutWhenInComplete = true;
  t.externalTimes = false;
  t.timeProperties = false;
  t.startStateGuard = false;
  t.startStateAtCreation = true;
  t.inSteps = TweenInSteps::EventChain;
  t.outSteps = TweenOutSteps::Event;
  return t;
}();

class TweenScale : public TweenComponent<TweenScale, Vec3, kTweenScaleTraits> {
 public:
  TweenScale() { valueIn = {1, 1, 0}; }

  bool relative = false;
  bool x = true;
  bool y = true;
  bool z = false;

  Vec3 OriginScale() const { return origin_->value; }

 private:
  friend TweenComponent;
  void WriteTarget(Vec3 scale);

  Transient<TweenOrigin<Vec3>> origin_;
};

}  // namespace procession
