/*
 * Passes width and on/off changes to the outline effect, each through one lookup that caches what
 * it finds; a step that meets no effect is dropped, not queued.
 */
#include "tween/tween_outline_width.h"

namespace procession {

OutlineEffect* TweenOutlineWidth::Outline() {
  if (!*outline_) *outline_ = GetComponent<OutlineEffect>();
  return outline_->Get();
}

void TweenOutlineWidth::WriteTarget(float width) {
  if (OutlineEffect* outline = Outline()) outline->SetWidth(width);
}

void TweenOutlineWidth::SideChangeStep() {
  if (enableWhenIn)
    if (OutlineEffect* outline = Outline()) outline->SetEnabled(true);
}

void TweenOutlineWidth::ReleaseStep() {
  if (disableWhenOut)
    if (OutlineEffect* outline = Outline()) outline->SetEnabled(false);
}

}  // namespace procession
