#pragma once
// The seedable random generator: one per engine, with our own distributions so that a seed gives
// the same sequence with every standard library.
//
// Contents: RandomGenerator (xoroshiro128** seeded through splitmix64), Random (the current
// engine's generator).
#include <cstdint>

namespace procession {

class RandomGenerator {
 public:
  explicit RandomGenerator(uint64_t seed = 0x5eed) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t NextU32();
  float Value();                      // [0, 1], both ends included
  float Range(float min, float max);  // both ends included
  int Range(int min, int max);        // upper end excluded; min when max <= min

 private:
  uint64_t s_[2];
};

// The current engine's generator.
struct Random {
  static void Seed(uint64_t seed);
  static float Value();
  static float Range(float min, float max);
  static int Range(int min, int max);
  static RandomGenerator& Generator();
};

}  // namespace procession
