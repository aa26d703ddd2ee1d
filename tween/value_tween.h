#pragma once
// The value members: one float property of one target component, found at creation. The written
// value is the origin plus the raw value with `relative`, else the origin times it with
// `multiplier`, else the raw value itself; the origin is the property as it was when first needed.
// A member names itself, its traits, its target component and the property's getter and setter.
#include "tween/tween_component.h"

namespace procession {

template <class Derived, TweenTraits kTraits, class Target, float (Target::*Get)() const, void (Target::*Set)(float)>
class ValueTween : public TweenComponent<Derived, float, kTraits> {
 public:
  bool relative = false;
  bool multiplier = false;

  float OriginValue() const { return origin_->value; }

 private:
  friend TweenComponent<Derived, float, kTraits>;

  void FindTargets() { *target_ = this->template GetComponent<Target>(); }
  void WriteTarget(float value) {
    Target* target = target_->Get();
    if (!target) return;
    if (relative || multiplier) origin_->CaptureOnce((target->*Get)());
    (target->*Set)(RelativeOrMultiplied(value, origin_->value, relative, multiplier));
  }

  Transient<Ref<Target>> target_;
  Transient<TweenOrigin<float>> origin_;
};

}  // namespace procession
