#pragma once
// Animates the local rotation of its scene object as Euler angles in degrees. The angles move
// linearly, component by component, so (0, 0, 350) to (0, 0, 10) turns through 340 degrees.
// Axes whose flag is off keep the current angle; with `relative` the value is an offset from the
// origin, the angles captured at first need.
#include "tween/tween_component.h"

namespace procession {

inline constexpr TweenTraits kTweenRotationTraits = [] {
  TweenTraits t = kCommonTweenTraits;
  t.activeWhenIn = false;
  t.destroyWhenOut = false;
  t.disactiveWhenOut = false;
  t.timeProperties = false;
  t.startStateGuard = false;
  t.inSteps = TweenInSteps::Event;
  t.outSteps = TweenOutSteps::Event;
  return t;
}();

class TweenRotation : public TweenComponent<TweenRotation, Vec3, kTweenRotationTraits> {
 public:
  TweenRotation() { startState = true; }

  bool relative = false;
  bool x = true;
  bool y = true;
  bool z = true;

  Vec3 OriginRot() const { return origin_->value; }

 private:
  friend TweenComponent;
  void WriteTarget(Vec3 angles);

  Transient<TweenOrigin<Vec3>> origin_;
};

}  // namespace procession
