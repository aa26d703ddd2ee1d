#pragma once
// The seedable random generator: one per engine, with our own distributions so that a seed gives
// the same sequence with every standard library.
//
// Contents: RandomGenerator (xoroshiro128** seeded through splitmix64), Random (the current
// engine's generator).
#include <array>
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

  // Every draw above takes one or more 32-bit outputs; this counts them since construction. A replay
  // notes how many outputs something outside the game took, and Skip takes as many again.
  uint64_t Draws() const { return draws_; }
  void Skip(uint64_t outputs);
  // The whole state, to restore a sequence exactly where it was. An all-zero state, which the
  // generator never reaches, is read as the state of Seed(0).
  std::array<uint64_t, 2> State() const { return {s_[0], s_[1]}; }
  void SetState(std::array<uint64_t, 2> state);

 private:
  uint64_t s_[2];
  uint64_t draws_ = 0;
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
