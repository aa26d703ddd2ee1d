#include "util/vector_utils.h"

#include <cmath>

#include "platform/core/engine.h"

namespace procession {

float VectorUtils::GetRad(Vec2 v) { return std::atan2(v.y, v.x); }

float VectorUtils::GetDeg(Vec2 v) { return GetRad(v) * 57.29578f; }

void VectorUtils::SetRad(Vec2& v, float angle) {
  float length = v.Length();
  v = Vec2(length * std::cos(angle), length * std::sin(angle));
}

void VectorUtils::SetDeg(Vec2& v, float degrees) { SetRad(v, degrees * 0.017453292f); }

void VectorUtils::SetMag(Vec2& v, float length) {
  // atan2 of a negative zero vector is -pi; every zero vector counts as pointing along +x.
  float angle = (v.x == 0 && v.y == 0) ? 0.0f : GetRad(v);
  SetRadMag(v, angle, length);
}

void VectorUtils::SetRadMag(Vec2& v, float angle, float length) {
  v = Vec2(std::cos(angle) * length, std::sin(angle) * length);
}

void VectorUtils::ClampMag(Vec2& v, float max) {
  float length = v.Length();
  if (length > max) length = max;
  if (length < 0) length = 0;  // a negative max
  SetMag(v, length);
}

float VectorUtils::Random(const Vec2& v) { return procession::Random::Range(v.x, v.y); }

}  // namespace procession
