/*
 * Turns each animated value into a position, reading the current one on every write so that
 * disabled axes can be passed back unchanged.
 */
#include "tween/tween_position.h"

namespace procession {

void TweenPosition::FindTargets() { *rect_ = GetComponent<LayoutRect>(); }

void TweenPosition::WriteTarget(Vec3 value) {
  if (LayoutRect* rect = rect_->Get()) {
    const Vec2 now = rect->AnchoredPosition();
    // Captured before the write below, so offsets don't pile up: from origin 10, values 5 then 6
    // give 15 then 16, not 21.
    if (relative) origin_->CaptureOnce({now.x, now.y, 0});
    const Vec3 o = origin_->value;
    rect->SetAnchoredPosition(
        {AxisValue(x, relative, value.x, now.x, o.x), AxisValue(y, relative, value.y, now.y, o.y)});
    return;
  }
  SceneObject* self = GetSceneObject();
  if (!self) return;
  const Vec3 now = self->LocalPosition();
  if (relative) origin_->CaptureOnce(now);
  const Vec3 o = origin_->value;
  self->SetLocalPosition({AxisValue(x, relative, value.x, now.x, o.x), AxisValue(y, relative, value.y, now.y, o.y),
                          AxisValue(z, relative, value.z, now.z, o.z)});
}

}  // namespace procession
