/*
 * Builds the scale from the value, current scale and origin; relative with origin 2 and value 0.5
 * gives 2.5 on an enabled axis.
 */
#include "tween/tween_scale.h"

namespace procession {

void TweenScale::WriteTarget(Vec3 scale) {
  SceneObject* self = GetSceneObject();
  if (!self) return;
  const Vec3 now = self->LocalScale();
  if (relative) origin_->CaptureOnce(now);
  const Vec3 o = origin_->value;
  self->SetLocalScale({AxisValue(x, relative, scale.x, now.x, o.x), AxisValue(y, relative, scale.y, now.y, o.y),
                       AxisValue(z, relative, scale.z, now.z, o.z)});
}

}  // namespace procession
