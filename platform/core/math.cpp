#include "platform/core/math.h"

namespace procession {

namespace {
float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}
Quat AxisAngle(float ax, float ay, float az, float degrees) {
  float h = degrees * kDegToRad * 0.5f;
  float s = std::sin(h);
  return {ax * s, ay * s, az * s, std::cos(h)};
}
}  // namespace

Quat Quat::operator*(Quat o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::Rotate(Vec3 v) const {
  // v' = v + 2w(u x v) + 2u x (u x v), u the vector part.
  Vec3 u{x, y, z};
  auto cross = [](Vec3 a, Vec3 b) { return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };
  Vec3 t = cross(u, v) * 2.0f;
  return v + t * w + cross(u, t);
}

Quat Quat::FromEuler(Vec3 d) {
  // Applied z first, then x, then y: q = qy * qx * qz.
  return AxisAngle(0, 1, 0, d.y) * AxisAngle(1, 0, 0, d.x) * AxisAngle(0, 0, 1, d.z);
}

Vec3 Quat::ToEuler() const {
  // Rotation matrix entries of R = Ry Rx Rz: row 1 is (cos x sin z, cos x cos z, -sin x).
  float m00 = 1 - 2 * (y * y + z * z);
  float m01 = 2 * (x * y - w * z);
  float m10 = 2 * (x * y + w * z);
  float m11 = 1 - 2 * (x * x + z * z);
  float m12 = 2 * (y * z - w * x);
  float m20 = 2 * (x * z - w * y);
  float m21 = 2 * (y * z + w * x);
  float cosX = std::hypot(m10, m11);
  float ex = std::atan2(-m12, cosX);
  // Straight up or down, y and z turn about the same axis: z is taken as 0 and y carries both.
  float ez = cosX < 1e-5f ? 0.0f : std::atan2(m10, m11);
  // y from R Rz^-1 = Ry Rx, whose first column is (cos y, 0, -sin y): well conditioned even where
  // cos x is small and the angles of y and z alone are not.
  float sz = std::sin(ez), cz = std::cos(ez);
  float ey = std::atan2(m21 * sz - m20 * cz, m00 * cz - m01 * sz);
  return {Wrap360(ex * kRadToDeg), Wrap360(ey * kRadToDeg), Wrap360(ez * kRadToDeg)};
}

}  // namespace procession
