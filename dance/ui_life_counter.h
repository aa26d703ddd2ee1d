#pragma once
// A number of lives; the icon pulses when the number drops.
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "tween/tween_scale.h"

namespace procession {

class UILifeCounter : public Component {
 public:
  Ref<TextLabel> text;
  Ref<TweenScale> icon;

  int Count() const { return count_; }
  void SetCount(int n);

 private:
  int count_ = 0;
};

}  // namespace procession
