#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/engine.h"

namespace procession {
namespace {

// ---------------------------------------------------------------------------------------------
// Random

TEST(RandomTest, SameSeedSameSequenceAndFixedValues) {
  RandomGenerator a(42), b(42), c(43);
  std::vector<uint32_t> sa, sb, sc;
  for (int i = 0; i < 8; ++i) {
    sa.push_back(a.NextU32());
    sb.push_back(b.NextU32());
    sc.push_back(c.NextU32());
  }
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);
  // The sequence is our own code, so it is fixed for every standard library and platform.
  RandomGenerator fixed(1);
  EXPECT_EQ(fixed.NextU32(), 1695107594u);
}

TEST(RandomTest, DistributionsStayInTheirRanges) {
  RandomGenerator g(7);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 20000; ++i) {
    float v = g.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    float r = g.Range(-2.0f, 3.0f);
    ASSERT_GE(r, -2.0f);
    ASSERT_LE(r, 3.0f);
    int k = g.Range(0, 3);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 3);
    sawLow |= k == 0;
    sawHigh |= k == 2;
  }
  EXPECT_TRUE(sawLow && sawHigh);
  EXPECT_EQ(g.Range(5, 5), 5);
  EXPECT_EQ(g.Range(5, 2), 5);
  EXPECT_EQ(g.Range(1.5f, 1.5f), 1.5f);

  // A range wider than the largest float still spreads over both halves.
  int negative = 0, positive = 0;
  for (int i = 0; i < 1000; ++i) {
    float r = g.Range(-FLT_MAX, FLT_MAX);
    ASSERT_TRUE(r >= -FLT_MAX && r <= FLT_MAX) << r;
    (r < 0 ? negative : positive)++;
  }
  EXPECT_GT(negative, 400);
  EXPECT_GT(positive, 400);
}

// A replay restores the state and skips the outputs something outside the game took; the sequence
// after both must be the one the recorded run saw.
TEST(RandomTest, StateAndSkippedOutputsRestoreTheSequenceExactly) {
  RandomGenerator original(5);
  const auto start = original.State();
  const uint64_t before = original.Draws();
  original.Range(0, 7);
  original.Value();
  const uint64_t taken = original.Draws() - before;
  EXPECT_EQ(taken, 2u);
  const float next = original.Range(-1.0f, 1.0f);

  RandomGenerator copy(999);
  copy.SetState(start);
  copy.Skip(taken);
  EXPECT_EQ(copy.Range(-1.0f, 1.0f), next);

  RandomGenerator zero(0), restoredZero(3);
  restoredZero.SetState({0, 0});
  EXPECT_EQ(restoredZero.NextU32(), zero.NextU32());
}

TEST(RandomTest, EngineGeneratorIsSeedable) {
  Engine e;
  Random::Seed(99);
  float first = Random::Value();
  Random::Seed(99);
  EXPECT_EQ(Random::Value(), first);
}

}  // namespace
}  // namespace procession
