#pragma once
// Angle and length operations on 2-D vectors. Angles are in radians unless the name says degrees.
// A vector passed by non-const reference is the caller's own and is changed in place.
#include "platform/core/math.h"

namespace procession {

class VectorUtils {
 public:
  static float GetRad(Vec2 v);  // atan2(v.y, v.x), in -pi to pi
  static float GetDeg(Vec2 v);
  // Keeps the length, sets the angle.
  static void SetRad(Vec2& v, float angle);
  static void SetDeg(Vec2& v, float degrees);
  // Keeps the angle, sets the length. The zero vector's angle counts as 0, so it becomes
  // (length, 0).
  static void SetMag(Vec2& v, float length);
  static void SetRadMag(Vec2& v, float angle, float length);
  // SetMag with the current length clamped to 0 ... max.
  static void ClampMag(Vec2& v, float max);
  // A uniformly random float from the engine's generator between v.x and v.y, both included.
  static float Random(const Vec2& v);
};

}  // namespace procession
