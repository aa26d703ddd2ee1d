#pragma once
// Animates the colour of its scene object's text label, or of its UI image when it has no label.
#include "platform/canvas/ui.h"
#include "tween/tween_component.h"

namespace procession {

inline constexpr TweenTraits kTweenColorTraits = [] {
  TweenTraits t = kCommonTweenTraits;
  t.externalTimes = false;
  t.timeProperties = false;
  t.switchOperation = true;
  t.startStateGuard = false;
  t.outSteps = TweenOutSteps::StateDestroyDeactivateEvent;
  return t;
}();

class TweenColor : public TweenComponent<TweenColor, Color, kTweenColorTraits> {
 public:
  TweenColor() {
    valueIn = {1, 1, 1, 1};
    valueOut = {0.5f, 0.5f, 0.5f, 1};
    timeIn = 1;
    timeOut = 1;
    startState = true;
  }

 private:
  friend TweenComponent;
  void FindTargets();
  void WriteTarget(Color color);

  Transient<Ref<TextLabel>> label_;
  Transient<Ref<UIImage>> image_;
};

}  // namespace procession
