#pragma once
// Animates the width of its scene object's outline effect. In place of activating and destroying
// the scene object it enables the outline effect on every change of side (`enableWhenIn`) and
// disables it when an Out animation completes (`disableWhenOut`). Its animations start to move at
// once and run on the tweening library's default clock. The outline effect is looked up when
// first needed, and again while it is absent.
#include "platform/canvas/outline.h"
#include "tween/tween_component.h"

namespace procession {

inline constexpr TweenTraits kTweenOutlineWidthTraits = [] {
  TweenTraits t = kCommonTweenTraits;
  t.activeWhenIn = false;
  t.destroyWhenOut = false;
  t.triggerOutWhenInComplete = true;
  t.delays = false;
  t.ignoreTimeScale = false;
  t.inSteps = TweenInSteps::StateChainEvent;
  return t;
}();

class TweenOutlineWidth : public TweenComponent<TweenOutlineWidth, float, kTweenOutlineWidthTraits> {
 public:
  TweenOutlineWidth() {
    valueIn = 1;
    valueOut = 0;
  }

  bool enableWhenIn = true;
  bool disableWhenOut = true;

 private:
  friend TweenComponent;
  OutlineEffect* Outline();
  void WriteTarget(float width);
  void SideChangeStep();
  void ReleaseStep();

  Transient<Ref<OutlineEffect>> outline_;
};

}  // namespace procession
