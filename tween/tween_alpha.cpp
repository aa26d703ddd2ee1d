/*
 * Writes the animated alpha to the components found at creation.
 */
#include "tween/tween_alpha.h"

namespace procession {

void TweenAlpha::FindTargets() {
  *group_ = GetComponent<CanvasGroup>();
  *image_ = GetComponent<UIImage>();
  *sprite_ = GetComponent<SpriteRenderer>();
}

void TweenAlpha::WriteTarget(float alpha) {
  if (CanvasGroup* group = group_->Get()) {
    group->SetOpacity(alpha);
    // The group's opacity replaces the other writes, so image and sprite keep their alpha.
    return;
  }
  if (UIImage* image = image_->Get()) {
    // Only alpha changes; the colour's other channels are kept.
    Color c = image->Color();
    c.a = alpha;
    image->SetColor(c);
  }
  if (SpriteRenderer* sprite = sprite_->Get()) {
    Color c = sprite->Color();
    c.a = alpha;
    sprite->SetColor(c);
  }
}

}  // namespace procession
