#pragma once
// The coffin finale at the end of a dance run: the finale object scales in, the coffin turns, and
// the body in the coffin sits up and starts clapping. Its object carries the TweenScale sent In.
#include "platform/core/engine.h"
#include "platform/motion/animation.h"
#include "tween/tween_rotation.h"

namespace procession {

class FXSuccess : public Component {
 public:
  static constexpr float kStepWait = 0.5f;
  static constexpr float kSitUpWait = 0.2f;

  Ref<TweenRotation> coffinRotator;
  Ref<AnimationController> zombieAnimator;

  // Starts a new run of the finale; runs started earlier go on.
  void Open();
  Routine Open_Coroutine();
};

}  // namespace procession
