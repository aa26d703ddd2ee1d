#pragma once
// Particle systems: small discs thrown out of their scene object, flying on a start speed under
// gravity and fading out over their lifetime. Particles live in the object's local space (canvas
// units when the object sits in a canvas, world units otherwise) and are drawn by the renderer
// through the object's placement. The owning engine's generator draws every random start value, so
// a seed reproduces a run. The particle store is sized once to maxParticles; emitting and dying
// allocate nothing after that.
#include <cstddef>
#include <span>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace procession {

// A range picked uniformly at random, both ends included.
struct FloatRange {
  float min = 0;
  float max = 0;
  constexpr bool operator==(const FloatRange&) const = default;
};

class ParticleSystem : public Component {
 public:
  enum class Shape {
    Circle,  // directions in the object's x-y plane, the screen's plane for UI
    Sphere,  // directions in three dimensions
  };

  struct Particle {
    Vec3 position;
    Vec3 velocity;
    Color color;  // start colour; the drawn alpha also fades with age
    float size = 0;
    float age = 0;
    float lifetime = 0;
  };

  FloatRange startLifetime{0.5f, 1.0f};  // seconds
  FloatRange startSpeed{100, 300};       // units per second
  FloatRange startSize{8, 16};           // diameter, units
  Color startColorMin{1, 1, 1, 1};       // each particle takes a random blend of the two
  Color startColorMax{1, 1, 1, 1};
  Vec3 gravity{0, 0, 0};  // units per second squared, local space
  Shape shape = Shape::Circle;
  float shapeRadius = 0;   // particles start within this distance of the object's origin
  float emissionRate = 0;  // particles per second while playing with emission on
  int burstCount = 0;      // emitted at once by Play when emission is on
  float duration = 0;      // seconds a Play keeps emitting; 0 or less: until Stop
  bool playOnEnable = false;
  bool fadeOut = true;        // alpha falls linearly to 0 over each particle's lifetime
  size_t maxParticles = 256;  // alive at once; emission beyond it is dropped

  // Starts playing: the burst, then emission by rate for `duration`. Playing again restarts it.
  void Play();
  // Ends emission; living particles fly on. Clear removes them too.
  void Stop();
  void Clear();
  bool IsPlaying() const { return playing_; }
  // Emits `count` particles at once, whether playing or not and whether emission is on or not.
  void Emit(int count);

  // The emission switch: with it off, Play's burst and emission by rate produce nothing.
  bool EmissionEnabled() const { return emissionEnabled_; }
  void SetEmissionEnabled(bool enabled) { emissionEnabled_ = enabled; }

  size_t ParticleCount() const { return particles_.size(); }
  std::span<const Particle> Particles() const { return particles_; }
  // The alpha a particle is drawn with.
  float DrawnAlpha(const Particle& p) const;

  // Advances the particles by `seconds` of game time; Update calls it with the frame's scaled delta.
  void Simulate(float seconds);

  void OnEnable() override;
  void Update() override;

 private:
  void Reserve();
  void EmitOne(RandomGenerator& random);

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emissionEnabled_ = true;
  float playTime_ = 0;
  float emitDebt_ = 0;  // fraction of a particle owed by emission by rate
};

}  // namespace procession
