/*
 * Moves floats, 64-bit integers and 2-D vectors from a towards b, one step per call. Timed steps
 * add the frame delta to the caller's timer, turn it into a fraction through Progress and blend by
 * that fraction, directly or through a curve. Distance steps keep no timer, so the caller feeds
 * each result back as the next a.
 */
#include "util/lerp.h"

#include <cmath>

#include "platform/core/engine.h"

namespace procession {

namespace {

// Where a timed step stands, in 0 ... 1; exactly 1 once timer has reached time, whatever the
// rounding of the quotient.
float Progress(float timer, float time) {
  // A zero time with a timer at or above zero ends here, before the division could give 0 / 0.
  if (timer >= time) return 1;
  float t = timer / time;
  if (!(t > 0)) return 0;  // before the start, and a NaN time
  return t < 1 ? t : 1;
}

float Sine(float t) { return std::sin(t * kPi * 0.5f); }
float Smootherstep(float t) { return t * t * t * (t * (6 * t - 15) + 10); }

// b - a as a float without the overflow of subtracting two distant 64-bit values.
float Difference(int64_t a, int64_t b) {
  if (b >= a) return static_cast<float>(static_cast<uint64_t>(b) - static_cast<uint64_t>(a));
  return -static_cast<float>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

}  // namespace

float Lerp::LerpLinear(float a, float b, float& timer, const float& time) {
  timer += Time::Delta();
  float t = Progress(timer, time);
  return t >= 1 ? b : a + (b - a) * t;
}

Vec2 Lerp::LerpLinear(Vec2 a, Vec2 b, float& timer, const float& time) {
  timer += Time::Delta();
  float t = Progress(timer, time);
  return t >= 1 ? b : a + (b - a) * t;
}

float Lerp::LerpSin(float a, float b, float& timer, const float& time) {
  timer += Time::Delta();
  float t = Progress(timer, time);
  return t >= 1 ? b : a + (b - a) * Sine(t);
}

Vec2 Lerp::LerpSin(Vec2 a, Vec2 b, float& timer, const float& time) {
  timer += Time::Delta();
  float t = Progress(timer, time);
  return t >= 1 ? b : a + (b - a) * Sine(t);
}

Vec2 Lerp::LerpSmootherstep(Vec2 a, Vec2 b, float& timer, const float& time) {
  timer += Time::Delta();
  float t = Progress(timer, time);
  return t >= 1 ? b : a + (b - a) * Smootherstep(t);
}

float Lerp::LerpDis(float a, float b, float speed) { return (b - a) * speed * Time::Delta() + a; }

int64_t Lerp::LerpDis(int64_t a, int64_t b, float speed) {
  float move = std::trunc(Time::Delta() * speed * Difference(a, b));
  // An infinite speed times a zero difference gives NaN, which must not reach the integer cast.
  if (std::isnan(move)) return a;
  constexpr float kLimit = 9223372036854775808.0f;  // 2^63, exact in float
  // Casting an out-of-range float is undefined, so both limits are tested first; -2^63 itself
  // fits, hence the strict test below.
  if (move >= kLimit) return INT64_MAX;
  if (move < -kLimit) return INT64_MIN;
  int64_t result;
  // The move fits by now, but the sum may not; the move's sign tells which end was passed.
  if (__builtin_add_overflow(a, static_cast<int64_t>(move), &result)) return move > 0 ? INT64_MAX : INT64_MIN;
  return result;
}

Vec2 Lerp::LerpDis(Vec2 a, Vec2 b, float speed) { return a + (b - a) * speed * Time::Delta(); }

float Lerp::LerpDisAngle(float a, float b, float speed) {
  // fmod keeps the dividend's sign, so d lies within -360 to 360 and one correction suffices: 350
  // to 10 gives -340, then 20.
  float d = std::fmod(b - a, 360.0f);
  if (d > 180) {
    d -= 360;
  } else if (d <= -180) {
    d += 360;
  }
  return d * speed * Time::Delta() + a;
}

}  // namespace procession
