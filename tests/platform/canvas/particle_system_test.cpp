/*
 * Checks the life of particles: how they are emitted, move, fade and die, and how playing,
 * emission and the size of the store limit them. Particles come from direct Emit calls or from
 * Play, and running the engine ages them. Starting values are drawn from the engine's own random
 * generator, so tests check ranges, or seed two engines alike and compare them.
 */
#include "platform/canvas/particle_system.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

// The lifetime is fixed at one second unless a test changes it, so age in seconds equals the share
// of life used. The engine is declared before the system because the system is created in it.
class ParticleSystemTest : public ::testing::Test {
 protected:
  ParticleSystem& System(Engine& e) {
    auto& s = e.CreateObject("Sparks").AddComponent<ParticleSystem>();
    s.startLifetime = {1, 1};
    return s;
  }
  Engine engine;
  ParticleSystem& sparks = System(engine);
};

TEST_F(ParticleSystemTest, EmittedParticlesStartAtTheOriginWithinTheirRangesAndDieAfterTheirLifetime) {
  sparks.startLifetime = {0.5f, 1};
  sparks.startSpeed = {100, 200};
  sparks.startSize = {4, 8};
  sparks.startColorMin = {1, 0, 0, 1};
  sparks.startColorMax = {0, 0, 1, 1};
  sparks.Emit(50);
  ASSERT_EQ(sparks.ParticleCount(), 50u);
  for (const auto& p : sparks.Particles()) {
    EXPECT_EQ(p.position, (Vec3{0, 0, 0}));
    EXPECT_EQ(p.velocity.z, 0) << "circle emission stays in the plane";
    EXPECT_GE(p.velocity.Length(), 100 - 1e-3f);
    EXPECT_LE(p.velocity.Length(), 200 + 1e-3f);
    EXPECT_GE(p.size, 4);
    EXPECT_LE(p.size, 8);
    // One random share picks the colour, so red is 1 - t and blue is t. Channels drawn separately
    // would not add up to 1.
    EXPECT_NEAR(p.color.r + p.color.b, 1, 1e-5f) << "a blend of the two start colours";
    EXPECT_GE(p.lifetime, 0.5f);
    EXPECT_LE(p.lifetime, 1);
  }
  // After 0.25 s even the shortest life of 0.5 s is unfinished; after 1.25 s the longest, 1 s, is
  // over.
  engine.Run(0.25);
  EXPECT_EQ(sparks.ParticleCount(), 50u);
  engine.Run(1);
  EXPECT_EQ(sparks.ParticleCount(), 0u);
}

TEST_F(ParticleSystemTest, GravityBendsThePathAndAlphaFadesWithAge) {
  sparks.startSpeed = {0, 0};
  sparks.gravity = {0, -100, 0};
  sparks.startColorMin = sparks.startColorMax = {1, 1, 1, 0.8f};
  sparks.Emit(1);
  engine.Run(0.5);
  ASSERT_EQ(sparks.ParticleCount(), 1u);
  const auto& p = sparks.Particles()[0];
  // The wider tolerance leaves room for moving in steps: the exact fall is 100 * 0.5 * 0.5 / 2 =
  // 12.5.
  EXPECT_NEAR(p.position.y, -12.5f, 0.05f);  // g t^2 / 2
  EXPECT_NEAR(p.velocity.y, -50, 1e-3f);
  // Half the life is gone, so 0.8 * 0.5 = 0.4. The fade is worked out when asked for and not
  // stored in the particle, which is why switching it off below gives 0.8 again.
  EXPECT_NEAR(sparks.DrawnAlpha(p), 0.4f, 1e-3f);
  sparks.fadeOut = false;
  EXPECT_NEAR(sparks.DrawnAlpha(p), 0.8f, 1e-6f);
}

TEST_F(ParticleSystemTest, TheSameSeedThrowsTheSameParticles) {
  Engine other;
  ParticleSystem& twin = System(other);
  // Both generators are seeded after the systems exist and before anything is emitted, so both
  // emissions draw the same sequence.
  engine.RandomGen().Seed(42);
  other.RandomGen().Seed(42);
  sparks.Emit(5);
  twin.Emit(5);
  engine.Run(0.1);
  other.Run(0.1);
  ASSERT_EQ(twin.ParticleCount(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(sparks.Particles()[i].position, twin.Particles()[i].position);
}

TEST_F(ParticleSystemTest, PlayBurstsAndEmitsAtItsRateForItsDurationWhileEmissionIsOn) {
  sparks.burstCount = 3;
  sparks.emissionRate = 100;
  sparks.duration = 0.5f;
  // Lives far longer than the test keep deaths out of the counts.
  sparks.startLifetime = {10, 10};
  sparks.Play();
  EXPECT_TRUE(sparks.IsPlaying());
  EXPECT_EQ(sparks.ParticleCount(), 3u);
  engine.Run(1);
  EXPECT_FALSE(sparks.IsPlaying()) << "the duration has passed";
  EXPECT_EQ(sparks.ParticleCount(), 53u) << "the burst and 0.5 s at 100 a second";

  sparks.Clear();
  sparks.SetEmissionEnabled(false);
  // A duration of 0 sets no end: the system is still playing when emission is switched on half a
  // second later.
  sparks.duration = 0;
  sparks.Play();
  engine.Run(0.5);
  EXPECT_EQ(sparks.ParticleCount(), 0u) << "emission off: neither burst nor rate";
  sparks.Emit(10);
  EXPECT_EQ(sparks.ParticleCount(), 10u) << "Emit works with emission off";
  sparks.SetEmissionEnabled(true);
  engine.Run(0.1);
  sparks.Stop();
  engine.Run(0.5);
  // The 10 emitted by hand plus 0.1 s at 100 a second. Switching emission on does not make up for
  // the missed burst, which would give 23.
  EXPECT_NEAR(static_cast<double>(sparks.ParticleCount()), 20, 1) << "emits only while on and playing";
}

TEST_F(ParticleSystemTest, PlayOnEnableStartsWhenTheObjectIsActivated) {
  SceneObject& o = engine.CreateObject("Later");
  // Inactive before the component is added, so the settings below are in place by the time it is
  // first enabled.
  o.SetActive(false);
  auto& s = o.AddComponent<ParticleSystem>();
  s.playOnEnable = true;
  s.burstCount = 4;
  EXPECT_EQ(s.ParticleCount(), 0u);
  o.SetActive(true);
  EXPECT_TRUE(s.IsPlaying());
  EXPECT_EQ(s.ParticleCount(), 4u);
}

TEST_F(ParticleSystemTest, StoreStaysWithinMaxParticlesAndKeepsItsMemoryOnceWarm) {
  sparks.maxParticles = 16;
  sparks.startLifetime = {0.01f, 0.05f};
  sparks.Emit(40);
  EXPECT_EQ(sparks.ParticleCount(), 16u) << "emission beyond the store is dropped";
  // The store has been filled to its limit by now, so any growth is over and the address must not
  // change again.
  const auto* storage = sparks.Particles().data();
  for (int i = 0; i < 200; ++i) {
    sparks.Emit(3);
    engine.Step();
  }
  EXPECT_EQ(sparks.Particles().data(), storage) << "emitting and dying reuse the store";
}

}  // namespace
}  // namespace procession
