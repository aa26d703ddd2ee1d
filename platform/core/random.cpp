// Contents: xoroshiro128** seeded through splitmix64, its distributions, the current engine's generator.
#include "platform/core/random.h"

#include <cmath>
#include <cstdint>

#include "platform/core/engine.h"

namespace procession {

namespace {
// Moves x on by a fixed step and returns a scrambled copy, so repeated calls on the same x give
// Seed its separate words.
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
// k must stay within 1 to 63, since a shift by 64 is undefined.
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void RandomGenerator::Seed(uint64_t seed) {
  uint64_t x = seed;
  s_[0] = SplitMix(x);
  s_[1] = SplitMix(x);
  // From an all-zero state the shifts and xors would yield zero for ever.
  if ((s_[0] | s_[1]) == 0) s_[1] = 1;
}

uint32_t RandomGenerator::NextU32() {
  ++draws_;
  uint64_t s0 = s_[0], s1 = s_[1];
  // Taken from the old state, before the lines below advance it; the upper half is returned.
  uint64_t result = Rotl(s0 * 5, 7) * 9;
  s1 ^= s0;
  s_[0] = Rotl(s0, 24) ^ s1 ^ (s1 << 16);
  s_[1] = Rotl(s1, 37);
  return static_cast<uint32_t>(result >> 32);
}

void RandomGenerator::Skip(uint64_t outputs) {
  for (uint64_t i = 0; i < outputs; ++i) NextU32();
}

// Leaves the draw count alone, as Seed does: restoring a state does not rewind Draws().
void RandomGenerator::SetState(std::array<uint64_t, 2> state) {
  if ((state[0] | state[1]) == 0) {
    Seed(0);
    return;
  }
  s_[0] = state[0];
  s_[1] = state[1];
}

float RandomGenerator::Value() {
  // 24 random bits over 2^24 - 1 steps: both 0 and 1 are reachable and every value is exact.
  return static_cast<float>(NextU32() >> 8) * (1.0f / 16777215.0f);
}

float RandomGenerator::Range(float min, float max) {
  const float t = Value();
  const float span = max - min;
  // A span wider than the largest float is worked out in double, which holds it.
  float v = std::isinf(span) && std::isfinite(min) && std::isfinite(max)
                ? static_cast<float>(min + (static_cast<double>(max) - min) * t)
                : min + span * t;
  // The ends may come reversed: Range(5, 2) has span -3 and is held to 2..5. The clamp also
  // catches rounding past an end.
  float lo = min < max ? min : max, hi = min < max ? max : min;
  return v < lo ? lo : (v > hi ? hi : v);
}

int RandomGenerator::Range(int min, int max) {
  // Returns without drawing, so the sequence does not move.
  if (max <= min) return min;
  // Widened first, because max - min can overflow an int.
  uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  if (range > 0xffffffffull) range = 0xffffffffull;
  uint32_t r = static_cast<uint32_t>(range);
  // Lemire's nearly divisionless unbiased bounded integer.
  uint64_t m = static_cast<uint64_t>(NextU32()) * r;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < r) {
    // This is 2^32 mod r, the count of surplus low values to redraw; for r = 6 it is 4. One call
    // may therefore take several outputs.
    uint32_t threshold = static_cast<uint32_t>(-r) % r;
    while (low < threshold) {
      m = static_cast<uint64_t>(NextU32()) * r;
      low = static_cast<uint32_t>(m);
    }
  }
  // The high half lies in 0..r-1. For Range(1, 7), a draw of 0xC0000000 times 6 has high half 4,
  // giving 5.
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(m >> 32));
}

void Random::Seed(uint64_t seed) { Generator().Seed(seed); }
float Random::Value() { return Generator().Value(); }
float Random::Range(float min, float max) { return Generator().Range(min, max); }
int Random::Range(int min, int max) { return Generator().Range(min, max); }
// Looked up on each call, so the draws follow whichever engine is current.
RandomGenerator& Random::Generator() { return Engine::Current().RandomGen(); }

}  // namespace procession
