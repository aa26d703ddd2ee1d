/*
 * Checks the VectorUtils functions that read or change a Vec2 in polar terms, and its random draw
 * from a range. The setters change the vector in place, so several tests apply one call to the
 * result of the last.
 */
#include "util/vector_utils.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/engine.h"

namespace procession {
namespace {

TEST(VectorUtils, AnglesComeFromAtan2) {
  EXPECT_EQ(VectorUtils::GetRad(Vec2(0, 1)), std::atan2(1.0f, 0.0f));
  EXPECT_EQ(VectorUtils::GetRad(Vec2(-1, 0)), kPi);
  EXPECT_EQ(VectorUtils::GetRad(Vec2(0, -2)), -kPi / 2);
  EXPECT_FLOAT_EQ(VectorUtils::GetDeg(Vec2(0, 1)), 90.0f);
  EXPECT_FLOAT_EQ(VectorUtils::GetDeg(Vec2(-1, -1)), -135.0f);
}

TEST(VectorUtils, SettingTheAngleKeepsTheLength) {
  Vec2 v(3, 4);
  // The length 5 moves onto the y axis. The x is compared with a tolerance because a float kPi / 2
  // is not exact and its cosine is not quite 0.
  VectorUtils::SetRad(v, kPi / 2);
  EXPECT_NEAR(v.x, 0, 1e-6);
  EXPECT_FLOAT_EQ(v.y, 5);
  VectorUtils::SetDeg(v, 180);
  EXPECT_FLOAT_EQ(v.x, -5);
  EXPECT_NEAR(v.y, 0, 1e-5);
}

TEST(VectorUtils, SettingTheLengthKeepsTheAngle) {
  Vec2 v(3, 4);
  VectorUtils::SetMag(v, 10);
  EXPECT_FLOAT_EQ(v.x, 6);
  EXPECT_FLOAT_EQ(v.y, 8);
  VectorUtils::SetRadMag(v, 0, 2);
  EXPECT_EQ(v, Vec2(2, 0));
}

TEST(VectorUtils, ZeroVectorPointsAlongX) {
  // For two negative zeros atan2 gives -pi, which would point the vector along -x; both forms must
  // give (3, 0).
  for (Vec2 zero : {Vec2(0, 0), Vec2(-0.0f, -0.0f)}) {
    Vec2 v = zero;
    VectorUtils::SetMag(v, 3);
    EXPECT_EQ(v, Vec2(3, 0));
    v = zero;
    VectorUtils::ClampMag(v, 5);
    EXPECT_EQ(v, Vec2(0, 0));
  }
}

TEST(VectorUtils, ClampMagLimitsTheLengthToZeroThroughMax) {
  Vec2 v(3, 4);
  VectorUtils::ClampMag(v, 2.5f);
  EXPECT_FLOAT_EQ(v.x, 1.5f);
  EXPECT_FLOAT_EQ(v.y, 2);
  v = Vec2(3, 4);
  VectorUtils::ClampMag(v, 10);
  EXPECT_FLOAT_EQ(v.x, 3);
  EXPECT_FLOAT_EQ(v.y, 4);
  v = Vec2(3, 4);
  // A negative maximum counts as 0 and does not flip the vector.
  VectorUtils::ClampMag(v, -1);
  EXPECT_EQ(v, Vec2(0, 0));
}

TEST(VectorUtils, RandomDrawsFromTheEngineGeneratorWithinBothEnds) {
  Engine engine;
  const Vec2 range(2, 5);
  Random::Seed(77);
  float drawn[64];
  for (float& d : drawn) {
    d = VectorUtils::Random(range);
    EXPECT_GE(d, 2.0f);
    EXPECT_LE(d, 5.0f);
  }
  // The same seed replays the same sequence, which shows that each call makes exactly one draw
  // with the range's x and y as its ends.
  Random::Seed(77);
  for (float d : drawn) EXPECT_EQ(d, Random::Range(2.0f, 5.0f));
  EXPECT_EQ(VectorUtils::Random(Vec2(4, 4)), 4.0f);
}

}  // namespace
}  // namespace procession
