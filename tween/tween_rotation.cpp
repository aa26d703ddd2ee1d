/*
 * Rebuilds all three angles on each write from the current rotation and one origin captured before
 * the first relative write, so successive offsets don't accumulate.
 */
#include "tween/tween_rotation.h"

namespace procession {

void TweenRotation::WriteTarget(Vec3 angles) {
  SceneObject* self = GetSceneObject();
  if (!self) return;
  const Vec3 now = self->LocalEulerAngles();
  if (relative) origin_->CaptureOnce(now);
  const Vec3 o = origin_->value;
  self->SetLocalEulerAngles({AxisValue(x, relative, angles.x, now.x, o.x), AxisValue(y, relative, angles.y, now.y, o.y),
                             AxisValue(z, relative, angles.z, now.z, o.z)});
}

}  // namespace procession
