#pragma once
// Animates the position of its scene object: the anchored position (x, y) of its layout rectangle
// when it has one, else its local position (x, y, z). Axes whose flag is off are left as they are;
// with `relative` the value is an offset from the origin, the position captured at first need.
#include "platform/canvas/ui.h"
#include "tween/tween_component.h"

namespace procession {

inline constexpr TweenTraits kTweenPositionTraits = kCommonTweenTraits;

class TweenPosition : public TweenComponent<TweenPosition, Vec3, kTweenPositionTraits> {
 public:
  bool relative = false;
  bool x = true;
  bool y = true;
  bool z = true;  // ignored on a layout rectangle

  // With a layout rectangle, the anchored position with z 0.
  Vec3 OriginPos() const { return origin_->value; }

 private:
  friend TweenComponent;
  void FindTargets();
  void WriteTarget(Vec3 value);

  Transient<Ref<LayoutRect>> rect_;
  Transient<TweenOrigin<Vec3>> origin_;
};

}  // namespace procession
