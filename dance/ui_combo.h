#pragma once
// The running combo of the game page: hidden while the count is below minDisplayCount, the number
// pops on every change, and a highlight comes in at fillDisplayCount and stays until the scene is
// loaded again. Its scene object carries a TweenScale and a TweenAlpha that show and hide it.
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"

namespace procession {

class UICombo : public Component {
 public:
  Ref<TextLabel> textCount;  // its object carries a TweenScale
  Ref<TextLabel> textCombo;  // pops with the number; its object carries a TweenScale
  Ref<UIImage> fill;         // its object carries a TweenScale and a TweenAlpha
  int minDisplayCount = 0;
  int fillDisplayCount = 0;

  int Count() const { return count_; }
  void SetCount(int n);

 private:
  int count_ = 0;
};

}  // namespace procession
