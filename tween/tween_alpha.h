#pragma once
// Animates the opacity of its scene object: the canvas group's when there is one, else the alpha
// of the UI image and of the sprite renderer (both, when both are there).
#include "platform/render.h"
#include "platform/ui.h"
#include "tween/tween_component.h"

namespace procession {

inline constexpr TweenTraits kTweenAlphaTraits{
    .activeWhenIn = true,
    .destroyWhenOut = true,
    .disactiveWhenOut = true,
    .triggerOutWhenInComplete = true,
    .delays = true,
    .ignoreTimeScale = true,
    .switchOperation = true,
    .inSteps = TweenInSteps::StateEventChain,
    .outSteps = TweenOutSteps::StateDestroyDeactivateEvent,
};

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
