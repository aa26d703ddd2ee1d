/*
 * Checks the two families of Lerp steps, both of which take the frame's delta from the engine and
 * not as an argument. Timed steps advance a timer owned by the caller and place the result between
 * a and b by timer over time. Distance steps keep no state and move a by speed times delta of what
 * is left. Tests therefore step the engine first and then call the function.
 */
#include "util/lerp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/engine.h"

namespace procession {
namespace {

class LerpTest : public ::testing::Test {
 protected:
  // Made anew for each test, so a time scale or delta set in one test does not reach the next.
  Engine engine;
};

TEST_F(LerpTest, TimedStepsFollowTheirCurves) {
  struct Case {
    const char* curve;
    // The timer is taken by reference because the call itself advances it; the lambdas give the
    // scalar and vector overloads one signature. For smootherstep, 6t^5 - 15t^4 + 10t^3 at t =
    // 0.25 is 0.103515625.
    float (*step)(float& timer, const float& time);
    float atQuarter, atHalf;
  };
  // clang-format off
  const Case cases[] = {
      {"linear", [](float& timer, const float& time) { return Lerp::LerpLinear(0.0f, 8.0f, timer, time); }, 2.0f, 4.0f},
      {"sin", [](float& timer, const float& time) { return Lerp::LerpSin(0.0f, 8.0f, timer, time); },
       8.0f * std::sin(0.25f * kPi * 0.5f), 8.0f * std::sin(0.5f * kPi * 0.5f)},
      {"smootherstep",
       [](float& timer, const float& time) { return Lerp::LerpSmootherstep(Vec2(0, 0), Vec2(8, 0), timer, time).x; },
       8.0f * 0.103515625f, 4.0f},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curve);
    float timer = 0;
    const float time = 1;
    engine.Step(0.25);
    EXPECT_FLOAT_EQ(c.step(timer, time), c.atQuarter);
    EXPECT_EQ(timer, 0.25f);
    engine.Step(0.25);
    EXPECT_FLOAT_EQ(c.step(timer, time), c.atHalf);
    EXPECT_EQ(time, 1.0f);
  }
}

TEST_F(LerpTest, VectorStepsMoveEachComponentAlike) {
  // Each call adds the delta to its timer, so a shared one would put the second call at the end of
  // the curve instead of halfway.
  float linearTimer = 0, sinTimer = 0;
  const float time = 1;
  engine.Step(0.5);
  EXPECT_EQ(Lerp::LerpLinear(Vec2(0, 10), Vec2(4, 2), linearTimer, time), Vec2(2, 6));
  Vec2 eased = Lerp::LerpSin(Vec2(0, 10), Vec2(4, 2), sinTimer, time);
  const float f = std::sin(0.5f * kPi * 0.5f);
  EXPECT_FLOAT_EQ(eased.x, 4 * f);
  EXPECT_FLOAT_EQ(eased.y, 10 - 8 * f);
}

TEST_F(LerpTest, TimedStepReturnsExactlyBFromTheEndWhileTimerGrows) {
  // 0.13 + (2.14 - 0.13) * 1 rounds to a float other than 2.14.
  const float a = 0.13f, b = 2.14f, time = 2;
  float linear = 0, sine = 0, smooth = 0;
  // 2048 fixed steps bring the timer to exactly 2, the full duration.
  for (int i = 0; i < 2048; ++i) {
    engine.Step(Engine::kFixedStep);
    Lerp::LerpLinear(a, b, linear, time);
    Lerp::LerpSin(a, b, sine, time);
    Lerp::LerpSmootherstep(Vec2(a, b), Vec2(b, a), smooth, time);
  }
  EXPECT_EQ(linear, 2.0f);
  // From here the timer lies past the end, and b must come back bit for bit; computing a + (b - a)
  // * 1 would miss it by rounding.
  for (int i = 0; i < 3; ++i) {
    engine.Step(Engine::kFixedStep);
    EXPECT_EQ(Lerp::LerpLinear(a, b, linear, time), b);
    EXPECT_EQ(Lerp::LerpSin(a, b, sine, time), b);
    EXPECT_EQ(Lerp::LerpSmootherstep(Vec2(a, b), Vec2(b, a), smooth, time), Vec2(b, a));
  }
  EXPECT_GT(linear, 2.0f);
}

TEST_F(LerpTest, TimedStepWithZeroTimeEndsAtOnce) {
  float timer = 0;
  // With no duration there is no curve to follow, so the first call already returns b.
  const float time = 0;
  engine.Step(0.25);
  EXPECT_EQ(Lerp::LerpLinear(1.0f, 5.0f, timer, time), 5.0f);
}

TEST_F(LerpTest, StepsReadTheScaledDelta) {
  ASSERT_TRUE(engine.SetTimeScale(0.5f));
  // Half speed turns the 0.5 s step into a delta of 0.25, so both families cover a quarter of 8.
  engine.Step(0.5);
  float timer = 0;
  const float time = 1;
  EXPECT_EQ(Lerp::LerpLinear(0.0f, 8.0f, timer, time), 2.0f);
  EXPECT_EQ(timer, 0.25f);
  EXPECT_EQ(Lerp::LerpDis(0.0f, 8.0f, 1.0f), 2.0f);
}

TEST_F(LerpTest, DistanceStepMovesByTheFractionOfTheDifference) {
  engine.Step(0.25);
  // The fraction is 2 * 0.25 = 0.5, so half of the difference of 8 is covered in either direction.
  // These values are exact in binary, which allows EXPECT_EQ.
  EXPECT_EQ(Lerp::LerpDis(2.0f, 10.0f, 2.0f), 6.0f);
  EXPECT_EQ(Lerp::LerpDis(10.0f, 2.0f, 2.0f), 6.0f);
  EXPECT_EQ(Lerp::LerpDis(Vec2(0, 0), Vec2(4, -8), 1.0f), Vec2(1, -2));
}

// The delta is 0.25, so speed 1 covers a quarter and speed 8 twice the difference. From kMin to
// kMax the difference does not fit in int64_t, yet a quarter of it, 2^62, must come out right.
// Steps that would leave the type's range end at its limit, and a NaN speed leaves a unchanged.
TEST_F(LerpTest, IntegerDistanceStepTruncatesTowardsZeroAndStopsAtTheRange) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    int64_t a, b;
    float speed;
    int64_t expected;
  };
  // clang-format off
  const Case cases[] = {
      {0, 10, 1, 2},              // 2.5 -> 2
      {10, 0, 1, 8},              // -2.5 -> -2
      {0, 3, 1, 0},               // a step below 1 leaves a
      {100, 103, 1, 100},
      {5, 5, 4, 5},
      {kMin, kMax, 1, kMin + 4611686018427387904},  // the whole range, without overflow
      {0, kMax, 8, kMax},         // twice the range away
      {kMax - 5, kMax, 8, kMax},  // a small step past the end
      {kMin + 5, kMin, 8, kMin},
      {0, 10, std::numeric_limits<float>::quiet_NaN(), 0},
  };
  // clang-format on
  engine.Step(0.25);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " -> " << c.b << " at " << c.speed);
    EXPECT_EQ(Lerp::LerpDis(c.a, c.b, c.speed), c.expected);
  }
}

// A quarter of the shorter turn is added to a. From -170 to 170 the plain difference is 340 but
// the shorter way is -20, which gives -175; 540 lies half a turn from 0, so it goes up by 45.
TEST_F(LerpTest, AngleStepTakesTheShorterWayWithoutWrapping) {
  struct Case {
    float a, b, expected;
  };
  // clang-format off
  const Case cases[] = {
      {350, 10, 355},    // up through 360, d = +20
      {10, 350, 5},      // d = -20
      {0, 180, 45},      // half a turn goes up
      {0, -180, 45},
      {0, 540, 45},
      {-170, 170, -175},
      {720, 0, 720},     // whole turns: no move, and no wrapping of a
      {100, 460, 100},
  };
  // clang-format on
  engine.Step(0.25);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " -> " << c.b);
    EXPECT_EQ(Lerp::LerpDisAngle(c.a, c.b, 1.0f), c.expected);
  }
}

}  // namespace
}  // namespace procession
