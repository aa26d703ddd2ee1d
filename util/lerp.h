#pragma once
// Per-frame interpolation steps. Each advances by the current frame's scaled delta time, so a
// caller runs one step per frame, from Update.
#include <cstdint>

#include "platform/core/math.h"

namespace procession {

class Lerp {
 public:
  // Timed steps: add the frame's delta to `timer` (kept by the caller between frames, reset by it to
  // start over) and return the value at clamp(timer / time, 0, 1) of the curve. From timer >= time
  // on the result is exactly b. `time` is only read.
  static float LerpLinear(float a, float b, float& timer, const float& time);
  static Vec2 LerpLinear(Vec2 a, Vec2 b, float& timer, const float& time);
  // Eases out: f(t) = sin(t * pi / 2).
  static float LerpSin(float a, float b, float& timer, const float& time);
  static Vec2 LerpSin(Vec2 a, Vec2 b, float& timer, const float& time);
  // Eases in and out with zero first and second derivative at both ends: f(t) = t^3 (t (6t - 15) + 10).
  static Vec2 LerpSmootherstep(Vec2 a, Vec2 b, float& timer, const float& time);

  // Distance steps: move from a towards b by the fraction speed * dt of the remaining difference.
  static float LerpDis(float a, float b, float speed);
  // The step is truncated towards zero, so a step smaller than 1 leaves a unchanged; a result
  // beyond the 64-bit range stops at its end.
  static int64_t LerpDis(int64_t a, int64_t b, float speed);
  static Vec2 LerpDis(Vec2 a, Vec2 b, float speed);
  // Degrees, along the shorter way round (exactly half a turn goes up by 180). Neither the
  // inputs nor the result are wrapped into a range.
  static float LerpDisAngle(float a, float b, float speed);
};

}  // namespace procession
