/*
 * Turns a combo count into label text and tween states: below minDisplayCount it hides the object
 * and returns early, otherwise it shows it, pops both labels and, from fillDisplayCount on, brings
 * in the highlight.
 */
#include "dance/ui_combo.h"

#include <string>

#include "tween/tween_alpha.h"
#include "tween/tween_scale.h"

namespace procession {

void UICombo::SetCount(int n) {
  count_ = n;
  if (TextLabel* label = textCount.Get()) label->SetText(std::to_string(n));
  auto* scale = GetComponent<TweenScale>();
  auto* alpha = GetComponent<TweenAlpha>();
  // With minDisplayCount at 3, a count of 2 still updates the text but hides the object without a
  // pop.
  if (n < minDisplayCount) {
    if (scale) scale->SetState(false);
    if (alpha) alpha->SetState(false);
    return;
  }
  if (scale) scale->SetState(true);
  if (alpha) alpha->SetState(true);
  if (TextLabel* label = textCount.Get())
    if (auto* pop = label->GetComponent<TweenScale>()) pop->ForceIn();
  if (TextLabel* label = textCombo.Get())
    if (auto* pop = label->GetComponent<TweenScale>()) pop->ForceIn();
  if (n >= fillDisplayCount) {
    if (UIImage* image = fill.Get()) {
      // In does nothing once the highlight is in, so it stays until the scene is loaded again.
      if (auto* fillScale = image->GetComponent<TweenScale>()) fillScale->In();
      if (auto* fillAlpha = image->GetComponent<TweenAlpha>()) fillAlpha->In();
    }
  }
}

}  // namespace procession
