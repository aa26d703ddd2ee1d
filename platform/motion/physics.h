#pragma once
// Rigid bodies in the x-y plane of the scene's transforms: a body per scene object, kinematic or
// dynamic, with box, circle and capsule colliders and revolute joints with limits, under gravity.
// One world per engine, stepped at a fixed rate of scaled time in the frame step's physics phase
// (after the tweens, before the reactive timers; see docs/engine.md).
// The world belongs to that phase's handler: replacing the handler ends the world, and every part
// in it is then out of the world until it is enabled again, when it joins the engine's next world.
//
// Each physics step first makes the world match the scene (new, enabled or changed bodies,
// colliders and joints join it; kinematic bodies are driven to their object's placement), steps,
// and then writes every awake dynamic body's placement back into its object, parents before
// children. A body takes its object's world x, y and rotation about z; writing back keeps the
// object's world z and replaces its rotation by the turn about z. Sizes are world units; the
// objects' scale is not applied.
//
// A collider on an object without a rigid body makes a static body there (the ground is one).
// A disabled or inactive component is out of the world; Remove takes one out at once and
// destroys the component at the end of the frame.
#include <cstdint>
#include <memory>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace procession {

class RigidBody;
class Collider;
class RevoluteJoint;
namespace detail {
struct PhysicsWorldImpl;
}

class PhysicsWorld {
 public:
  // The world of `engine`, made on first use; it lives as long as the engine.
  static PhysicsWorld& For(Engine& engine);
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Vec2 Gravity() const;
  void SetGravity(Vec2 gravity);  // units per second squared; default (0, -9.81)
  // Seconds of scaled time per physics step; default 1/120. Non-positive or non-finite values are
  // refused with a log line.
  float FixedStep() const { return fixedStep_; }
  bool SetFixedStep(float seconds);
  int velocityIterations = 8;
  int positionIterations = 3;

  // Runs every physics step that `scaledSeconds` more of game time makes due (the engine's physics
  // phase calls it with the frame's scaled delta); returns how many ran.
  int Advance(float scaledSeconds);
  // One physics step now, whatever the clock.
  void StepOnce();

  uint64_t StepCount() const { return steps_; }
  size_t BodyCount() const;   // bodies in the world, static ones included
  size_t JointCount() const;  // joints in the world
  size_t ColliderCount() const;

  // For the components.
  void Add(RigidBody& body);
  void Add(Collider& collider);
  void Add(RevoluteJoint& joint);
  void Drop(RigidBody& body);
  void Drop(Collider& collider);
  void Drop(RevoluteJoint& joint);
  detail::PhysicsWorldImpl& Impl() { return *impl_; }

 private:
  std::unique_ptr<detail::PhysicsWorldImpl> impl_;
  float fixedStep_ = 1.0f / 120.0f;
  double pending_ = 0;  // scaled seconds not yet stepped
  uint64_t steps_ = 0;
};

namespace detail {
// What bodies, colliders and joints share: a part is in the world between its OnEnable and its
// OnDisable (which the engine always pairs, destruction included), and a copy joins afresh.
template <class Part>
class WorldPart : public Component {
 public:
  WorldPart() = default;
  WorldPart(const WorldPart& other) : Component(other) {}

  bool InWorld() const { return handle_ != nullptr; }
  // Out of the world now; the component is destroyed at the end of the frame.
  void Remove();

  void OnEnable() override;
  void OnDisable() override;

 protected:
  friend class procession::PhysicsWorld;
  friend struct PhysicsWorldImpl;
  bool removed_ = false;
  std::weak_ptr<PhysicsWorld> world_;  // the engine owns the world
  void* handle_ = nullptr;             // the world's record of this part, owned by the world
};
}  // namespace detail

// A body on its object. Kinematic: moved by its object (animation, code), pushing dynamic bodies
// but not pushed. Dynamic: moved by the world, its placement written back into its object; an
// object placed anew by code since the last write-back takes its body with it (a jump, keeping
// the body's velocity). Its mass comes from its colliders' densities; without any it weighs 1.
class RigidBody : public detail::WorldPart<RigidBody> {
 public:
  float linearDamping = 0;
  float angularDamping = 0.05f;
  float gravityScale = 1;
  bool fixedRotation = false;

  bool IsKinematic() const { return kinematic_; }
  void SetIsKinematic(bool kinematic);  // takes effect at once; a dynamic body keeps its velocity

  // World units per second and degrees per second; readable while out of the world (as the last
  // known values).
  Vec2 Velocity() const;
  void SetVelocity(Vec2 velocity);
  float AngularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);
  void ApplyImpulse(Vec2 impulse);  // at the centre of mass; ignored while kinematic
  float Mass() const;               // 0 while kinematic or out of the world
                                    // Remove() takes the joints that hold the body out with it.

 private:
  friend struct detail::PhysicsWorldImpl;
  bool kinematic_ = false;
  Vec2 velocity_;
  float angularVelocity_ = 0;
  Vec2 writtenPosition_;  // the placement last written back, to see the object moved by others
  float writtenAngle_ = 0;
  bool written_ = false;
};

class Collider : public detail::WorldPart<Collider> {
 public:
  Vec2 offset;  // in the object's x-y plane
  float density = 1;
  float friction = 0.6f;
  float restitution = 0;
  // Colliders sharing the same negative group never touch each other (a ragdoll's own bones).
  int collisionGroup = 0;

  // Call after changing a size or a material value: the collider is rebuilt at the next step.
  void MarkChanged() { changed_ = true; }

 private:
  friend struct detail::PhysicsWorldImpl;
  bool changed_ = false;
};

class BoxCollider : public Collider {
 public:
  Vec2 size{1, 1};  // centred on the offset
};

class CircleCollider : public Collider {
 public:
  float radius = 0.5f;  // centred on the offset
};

// Two half-discs of `radius` whose centres lie at the offset and `length` further along local +y,
// joined by a box: the shape of a limb that starts at its joint.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.1f;
  float length = 1;
};

// Joins the own object's body to `connectedBody` (or to the world when empty) at `anchor`, a point
// in the own object's x-y plane. With limits, the angle of the own body relative to the connected
// one stays within [lowerAngle, upperAngle] degrees, measured from how they stood when the joint
// joined the world, or from `referenceAngle` when useReferenceAngle is set.
class RevoluteJoint : public detail::WorldPart<RevoluteJoint> {
 public:
  Ref<RigidBody> connectedBody;
  Vec2 anchor;
  bool useLimits = false;
  float lowerAngle = 0;
  float upperAngle = 0;
  bool useReferenceAngle = false;
  float referenceAngle = 0;  // degrees of the own body relative to the connected one that count as 0
  bool collideConnected = false;

  float JointAngle() const;  // degrees; 0 while out of the world
};

}  // namespace procession
