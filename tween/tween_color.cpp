/*
 * Writes the whole animated colour, alpha included, to one target: the label if present, else the
 * image.
 */
#include "tween/tween_color.h"

namespace procession {

void TweenColor::FindTargets() {
  *label_ = GetComponent<TextLabel>();
  *image_ = GetComponent<UIImage>();
}

void TweenColor::WriteTarget(Color color) {
  if (TextLabel* label = label_->Get())
    label->SetColor(color);
  else if (UIImage* image = image_->Get())
    image->SetColor(color);
}

}  // namespace procession
