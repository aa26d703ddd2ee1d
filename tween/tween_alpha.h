#pragma once
// Animates the opacity of its scene object: the canvas group's when there is one, else the alpha
// of the UI image and of the sprite renderer (both, when both are there).
#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"
#include "tween/tween_component.h"

namespace procession {

inline constexpr TweenTraits kTweenAlphaTraits = [] {
  TweenTraits t = kCommonTweenTraits;
  t.triggerOutWhenInComplete = true;
  t.externalTimes = false;
  t.timeProperties = false;
  t.switchOperation = true;
  t.startStateGuard = false;
  t.inSteps = TweenInSteps::StateEventChain;
  t.outSteps = TweenOutSteps::StateDestroyDeactivateEvent;
  return t;
}();

class TweenAlpha : public TweenComponent<TweenAlpha, float, kTweenAlphaTraits> {
 public:
  TweenAlpha() {
    valueIn = 1;
    valueOut = 0;
    timeIn = 1;
    timeOut = 1;
    startState = true;
  }

 private:
  friend TweenComponent;
  void FindTargets();
  void WriteTarget(float alpha);

  Transient<Ref<CanvasGroup>> group_;
  Transient<Ref<UIImage>> image_;
  Transient<Ref<SpriteRenderer>> sprite_;
};

}  // namespace procession
