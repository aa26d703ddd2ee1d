#include "platform/core/math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace procession {
namespace {

// The angle in degrees between two rotations, worked out in double so that it resolves far below
// the float precision of the inputs.
double DegreesBetween(Quat a, Quat b) {
  double dot = std::fabs(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w);
  double cx = double(a.w) * b.x - double(a.x) * b.w - double(a.y) * b.z + double(a.z) * b.y;
  double cy = double(a.w) * b.y + double(a.x) * b.z - double(a.y) * b.w - double(a.z) * b.x;
  double cz = double(a.w) * b.z - double(a.x) * b.y + double(a.y) * b.x - double(a.z) * b.w;
  return 2 * std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot) * 180 / 3.14159265358979323846;
}

TEST(QuatTest, EulerRoundTrips) {
  // Pitches close to straight up or down, where yaw and roll nearly coincide, included.
  for (Vec3 e : {Vec3{10, 20, 30}, Vec3{0, 0, 270}, Vec3{45, 0, 0}, Vec3{300, 120, 15}, Vec3{89.5f, 30, 40},
                 Vec3{-89.3f, 20, 50}, Vec3{270.9f, 200, 10}, Vec3{90, 30, 40}, Vec3{-90, 0, 75}}) {
    Quat a = Quat::FromEuler(e);
    EXPECT_LT(DegreesBetween(a, Quat::FromEuler(a.ToEuler())), 0.01) << e.x << "," << e.y << "," << e.z;
  }
  Vec3 upright = Quat::FromEuler({90, 30, 0}).ToEuler();
  EXPECT_NEAR(upright.x, 90, 1e-2);
  EXPECT_NEAR(upright.y, 30, 1e-2);
  EXPECT_NEAR(upright.z, 0, 1e-2);
}

}  // namespace
}  // namespace procession
