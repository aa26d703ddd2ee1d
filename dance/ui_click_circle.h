#pragma once
// The ring shown where a finger lands on the tap area: it fades and grows in again on every show,
// with a burst of sparks.
#include "platform/canvas/particle_system.h"
#include "platform/core/engine.h"
#include "tween/tween_alpha.h"
#include "tween/tween_scale.h"

namespace procession {

class UIClickCircle : public Component {
 public:
  Ref<TweenAlpha> tweenAlpha;
  Ref<TweenScale> tweenScale;
  Ref<ParticleSystem> spark;

  // Restarts both In animations and emits `sparkAmount` sparks at once.
  void Show(int sparkAmount);
};

}  // namespace procession
