#pragma once
// One dance button at the end of a trail. It pulses on every beat through its own TweenScale, is
// shown and hidden through its own TweenScale and TweenAlpha, and tints its fill by how well the
// first marker of its side inside its window that is not yet hit is placed; with none, the tint stays.
// The marker style (ComfortOptions) swaps in the colour-blind palette at once.
#include "platform/canvas/color_gradient.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"

namespace procession {

class UIDanceButton : public Component {
 public:
  Ref<UIImage> fill;
  ColorGradient gradient;  // tint by placement: 0 at the window's start, 0.5 at its centre, towards 1 at its end

  bool IsIn() const { return isIn_; }
  // Shows (true) or hides (false) the button through its own tweens.
  void SetIsIn(bool value);
  // Restarts the scale pulse, even while one is still running.
  void Beat();

  void OnFirstFrame() override;
  void Update() override;

  // The fill's tint at `placement` (0 early, 0.5 the centre, 1 late) in marker style `style`.
  Color Tint(float placement, int style) const;

 private:
  bool isIn_ = false;
  // The ring is the button's own image; with a colour-blind style it takes its side's colour, and
  // the authored colour comes back when the style returns to 0.
  Ref<UIImage> ring_;
  Color authoredRing_;
  bool ringTinted_ = false;
};

}  // namespace procession
