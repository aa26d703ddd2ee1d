/*
 * Emits, moves and retires particles kept in one flat vector. Update feeds the frame's delta to
 * Simulate, which ages and moves the living ones before it emits, so a particle emitted there is
 * first moved in the next step. Play's burst, emission by rate and direct callers all go through
 * Emit, which holds the maxParticles limit.
 */
#include "platform/canvas/particle_system.h"

#include <algorithm>
#include <cmath>

namespace procession {

void ParticleSystem::Play() {
  playing_ = true;
  playTime_ = 0;
  emitDebt_ = 0;
  if (emissionEnabled_ && burstCount > 0) Emit(burstCount);
}

void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Reserve() {
  if (particles_.capacity() < maxParticles) particles_.reserve(maxParticles);
}

void ParticleSystem::Emit(int count) {
  SceneObject* self = GetSceneObject();
  if (!self || count <= 0) return;
  Reserve();
  RandomGenerator& random = self->GetEngine().RandomGen();
  for (int i = 0; i < count && particles_.size() < maxParticles; ++i) EmitOne(random);
}

void ParticleSystem::EmitOne(RandomGenerator& random) {
  Particle p;
  p.lifetime = random.Range(startLifetime.min, startLifetime.max);
  const float speed = random.Range(startSpeed.min, startSpeed.max);
  p.size = random.Range(startSize.min, startSize.max);
  const float blend = random.Value();
  p.color = startColorMin + (startColorMax - startColorMin) * blend;
  Vec3 direction;
  const float angle = random.Range(0.f, 2 * kPi);
  if (shape == Shape::Circle) {
    direction = {std::cos(angle), std::sin(angle), 0};
  } else {
    const float z = random.Range(-1.f, 1.f);
    const float r = std::sqrt(std::max(0.f, 1 - z * z));
    direction = {r * std::cos(angle), r * std::sin(angle), z};
  }
  // Uniform over the disc's area (or near enough for the sphere): the square root spreads the radius.
  const float distance = shapeRadius > 0 ? shapeRadius * std::sqrt(random.Value()) : 0;
  p.position = direction * distance;
  p.velocity = direction * speed;
  // Checked after the random draws, so a dropped particle uses up the generator just as a living
  // one would.
  if (!(p.lifetime > 0)) return;  // would die before it is seen
  particles_.push_back(p);
}

float ParticleSystem::DrawnAlpha(const Particle& p) const {
  float a = p.color.a;
  if (fadeOut && p.lifetime > 0) a *= 1 - p.age / p.lifetime;
  return Clamp01(a);
}

void ParticleSystem::Simulate(float seconds) {
  if (!(seconds > 0)) return;
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += seconds;
    if (p.age >= p.lifetime) {
      // The last particle fills the gap and i stays put, so that it is aged in turn; order in the
      // vector is not kept.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity = p.velocity + gravity * seconds;
    p.position = p.position + p.velocity * seconds;
    ++i;
  }
  if (!playing_) return;
  float emitting = seconds;
  playTime_ += seconds;
  if (duration > 0 && playTime_ >= duration) {
    // Counts just the part of the step inside the duration: with duration 1, a step from 0.9 to
    // 1.15 emits for 0.1 seconds.
    emitting -= playTime_ - duration;
    playing_ = false;
  }
  if (!emissionEnabled_ || !(emissionRate > 0) || !(emitting > 0)) return;
  emitDebt_ += emissionRate * emitting;
  // At 50 per second and steps of 0.016 s the debt goes to 0.8, then 1.6: no particle, then one,
  // with 0.6 carried over.
  const float whole = std::floor(emitDebt_);
  emitDebt_ -= whole;
  // Capped before the cast, since converting a float beyond int's range is undefined.
  Emit(static_cast<int>(std::min(whole, static_cast<float>(maxParticles))));
}

void ParticleSystem::OnEnable() {
  if (playOnEnable) Play();
}

void ParticleSystem::Update() { Simulate(Owner().GetEngine().Delta()); }

}  // namespace procession
