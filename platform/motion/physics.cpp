// Contents: the world's records and its matching of the scene (bodies, shapes, joints, write-back);
// the world by engine and its fixed step; the parts' membership and the body's operations.
#include "platform/motion/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/internal/phase_owned.h"

namespace procession {

namespace detail {

// The fixtures one collider made, on its object's body or on a static body of its own.
struct ColliderShapes {
  b2Body* body = nullptr;
  bool ownsBody = false;  // a static body made for a collider without a rigid body
  b2Fixture* fixtures[3] = {};
  int count = 0;
};

struct PhysicsWorldImpl {
  b2World world{b2Vec2(0, -9.81f)};
  std::vector<RigidBody*> bodies;  // enabled rigid bodies; in the world once synced
  std::vector<Collider*> colliders;
  std::vector<RevoluteJoint*> joints;
  std::vector<RigidBody*> byDepth;  // bodies in the world, parents before children, for writing back
  bool depthDirty = true;
  b2Body* anchor = nullptr;  // static body holding joints that join the world

  // The world ends with the phase handler that owns it, which may be replaced while parts are in
  // it: they are left out of the world with their last motion, free to join the engine's next one.
  ~PhysicsWorldImpl() {
    for (RevoluteJoint* j : joints) ClearJoint(*j);
    for (Collider* c : colliders) ClearShapes(*c);
    for (RigidBody* b : bodies) ClearBody(*b);
  }

  static b2Body* BodyOf(const RigidBody& b) { return static_cast<b2Body*>(b.handle_); }
  static b2Joint* JointOf(const RevoluteJoint& j) { return static_cast<b2Joint*>(j.handle_); }

  void ClearShapes(Collider& c) {
    auto* shapes = static_cast<ColliderShapes*>(c.handle_);
    if (!shapes) return;
    if (shapes->ownsBody) {
      world.DestroyBody(shapes->body);
    } else {
      for (int i = 0; i < shapes->count; ++i) shapes->body->DestroyFixture(shapes->fixtures[i]);
    }
    delete shapes;
    c.handle_ = nullptr;
  }

  void ClearJoint(RevoluteJoint& j) {
    if (b2Joint* joint = JointOf(j)) world.DestroyJoint(joint);
    j.handle_ = nullptr;
  }

  void ClearBody(RigidBody& b) {
    b2Body* body = BodyOf(b);
    if (!body) return;
    // Fixtures and joints on the body go first, so that no collider or joint keeps a dead handle.
    for (Collider* c : colliders)
      if (auto* shapes = static_cast<ColliderShapes*>(c->handle_); shapes && shapes->body == body) ClearShapes(*c);
    for (RevoluteJoint* j : joints)
      if (b2Joint* joint = JointOf(*j); joint && (joint->GetBodyA() == body || joint->GetBodyB() == body))
        ClearJoint(*j);
    const b2Vec2 v = body->GetLinearVelocity();
    b.velocity_ = {v.x, v.y};
    b.angularVelocity_ = body->GetAngularVelocity() * kRadToDeg;
    world.DestroyBody(body);
    b.handle_ = nullptr;
    b.written_ = false;
    depthDirty = true;
  }

  static bool Finite(Vec3 p, float angle) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(angle); }

  // One line per object and fault, so that a fault held for many steps is said once.
  std::vector<std::pair<Ref<SceneObject>, std::string>> warned;
  void Warn(SceneObject& o, const std::string& what) {
    for (const auto& [object, said] : warned)
      if (object.Get() == &o && said == what) return;
    warned.emplace_back(Ref<SceneObject>(&o), what);
    Log::Warning("Physics: '" + o.Name() + "' " + what + "; it is left out until it is.");
  }

  static float AngleOf(const SceneObject& o) {
    const Quat q = o.Rotation();
    return 2 * std::atan2(q.z, q.w);
  }

  static RigidBody* BodyOn(const SceneObject& o) {
    RigidBody* b = o.GetComponent<RigidBody>();
    return b && b->handle_ ? b : nullptr;
  }

  void SyncBody(RigidBody& b, float step) {
    SceneObject* o = b.GetSceneObject();
    if (!o) return;
    const Vec3 p = o->Position();
    const float angle = AngleOf(*o);
    b2Body* body = BodyOf(b);
    if (!Finite(p, angle)) {
      // A placement that is not a number never reaches the world: the body waits where it was.
      if (body && b.kinematic_) {
        body->SetLinearVelocity(b2Vec2(0, 0));
        body->SetAngularVelocity(0);
      }
      Warn(*o, "has a placement that is not a number");
      return;
    }
    if (!body) {
      b2BodyDef def;
      def.type = b.kinematic_ ? b2_kinematicBody : b2_dynamicBody;
      def.position.Set(p.x, p.y);
      def.angle = angle;
      def.linearVelocity.Set(b.velocity_.x, b.velocity_.y);
      def.angularVelocity = b.angularVelocity_ * kDegToRad;
      body = world.CreateBody(&def);
      b.handle_ = body;
      depthDirty = true;
    } else if (!b.kinematic_) {
      // Placed anew by code (or moved with a parent) since the world last wrote it: it jumps there.
      constexpr float kMoved = 1e-4f;
      if (b.written_ &&
          (std::abs(p.x - b.writtenPosition_.x) > kMoved || std::abs(p.y - b.writtenPosition_.y) > kMoved ||
           std::abs(std::remainder(angle - b.writtenAngle_, 2 * kPi)) > kMoved)) {
        body->SetTransform(b2Vec2(p.x, p.y), angle);
        body->SetAwake(true);
      }
    } else {
      // Driven to where its object is now, so that it pushes what it meets on the way.
      const b2Vec2 at = body->GetPosition();
      const b2Vec2 delta(p.x - at.x, p.y - at.y);
      float turn = std::remainder(angle - body->GetAngle(), 2 * kPi);
      if (delta.Length() > 2.0f) {  // a jump, not a move
        body->SetTransform(b2Vec2(p.x, p.y), angle);
        body->SetLinearVelocity(b2Vec2(0, 0));
        body->SetAngularVelocity(0);
      } else {
        body->SetLinearVelocity(b2Vec2(delta.x / step, delta.y / step));
        body->SetAngularVelocity(turn / step);
      }
    }
    body->SetLinearDamping(std::max(0.f, b.linearDamping));
    body->SetAngularDamping(std::max(0.f, b.angularDamping));
    body->SetGravityScale(b.gravityScale);
    body->SetFixedRotation(b.fixedRotation);
  }

  void BuildShapes(Collider& c, b2Body* body) {
    auto shapes = std::make_unique<ColliderShapes>();
    shapes->body = body;
    b2FixtureDef def;
    def.density = std::max(0.f, c.density);
    def.friction = std::max(0.f, c.friction);
    def.restitution = std::max(0.f, c.restitution);
    def.filter.groupIndex = static_cast<int16_t>(std::clamp(c.collisionGroup, -32768, 32767));
    auto add = [&](const b2Shape& shape) {
      def.shape = &shape;
      shapes->fixtures[shapes->count++] = body->CreateFixture(&def);
    };
    constexpr float kSmallest = 0.005f;  // Box2D refuses slivers
    const b2Vec2 at(c.offset.x, c.offset.y);
    if (!at.IsValid()) {
      Warn(c.Owner(), "has a collider offset that is not a number");
      c.handle_ = shapes.release();  // an empty record: rebuilt when marked changed
      c.changed_ = false;
      return;
    }
    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
      if (box->size.x >= kSmallest && box->size.y >= kSmallest) {
        b2PolygonShape shape;
        shape.SetAsBox(box->size.x / 2, box->size.y / 2, at, 0);
        add(shape);
      }
    } else if (auto* circle = dynamic_cast<CircleCollider*>(&c)) {
      if (circle->radius >= kSmallest / 2) {
        b2CircleShape shape;
        shape.m_p = at;
        shape.m_radius = circle->radius;
        add(shape);
      }
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(&c)) {
      if (capsule->radius >= kSmallest / 2) {
        const float length = std::max(0.f, capsule->length);
        b2CircleShape cap;
        cap.m_radius = capsule->radius;
        cap.m_p = at;
        add(cap);
        if (length >= kSmallest) {
          cap.m_p = b2Vec2(at.x, at.y + length);
          add(cap);
          b2PolygonShape middle;
          middle.SetAsBox(capsule->radius, length / 2, b2Vec2(at.x, at.y + length / 2), 0);
          add(middle);
        }
      }
    }
    c.handle_ = shapes.release();
    c.changed_ = false;
  }

  void SyncCollider(Collider& c) {
    SceneObject* o = c.GetSceneObject();
    if (!o) return;
    RigidBody* owner = BodyOn(*o);
    b2Body* wanted = owner ? BodyOf(*owner) : nullptr;
    auto* shapes = static_cast<ColliderShapes*>(c.handle_);
    if (shapes && (c.changed_ || (wanted && shapes->body != wanted) || (!wanted && !shapes->ownsBody))) {
      ClearShapes(c);
      shapes = nullptr;
    }
    const Vec3 p = wanted ? Vec3{} : o->Position();
    const float angle = wanted ? 0 : AngleOf(*o);
    if (!Finite(p, angle)) {
      Warn(*o, "has a placement that is not a number");
      return;
    }
    if (!shapes) {
      b2Body* body = wanted;
      if (!body) {
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position.Set(p.x, p.y);
        def.angle = angle;
        body = world.CreateBody(&def);
      }
      BuildShapes(c, body);
      static_cast<ColliderShapes*>(c.handle_)->ownsBody = !wanted;
      return;
    }
    if (shapes->ownsBody) {  // a static collider follows its object when moved
      const b2Vec2 at = shapes->body->GetPosition();
      if (at.x != p.x || at.y != p.y || shapes->body->GetAngle() != angle)
        shapes->body->SetTransform(b2Vec2(p.x, p.y), angle);
    }
  }

  void SyncJoint(RevoluteJoint& j) {
    if (j.handle_) return;
    SceneObject* o = j.GetSceneObject();
    if (!o) return;
    RigidBody* own = BodyOn(*o);
    if (!own) return;
    b2Body* other = nullptr;
    if (RigidBody* connected = j.connectedBody.Get()) {
      if (!connected->handle_) return;  // joins once both bodies are in the world
      other = BodyOf(*connected);
    } else {
      if (!anchor) {
        b2BodyDef def;
        anchor = world.CreateBody(&def);
      }
      other = anchor;
    }
    if (other == BodyOf(*own)) return;
    const Vec3 a = o->TransformPoint({j.anchor.x, j.anchor.y, 0});
    if (!std::isfinite(a.x) || !std::isfinite(a.y)) {
      Warn(*o, "has a joint anchor that is not a number");
      return;
    }
    b2RevoluteJointDef def;
    def.Initialize(other, BodyOf(*own), b2Vec2(a.x, a.y));
    if (j.useReferenceAngle && std::isfinite(j.referenceAngle)) def.referenceAngle = j.referenceAngle * kDegToRad;
    def.collideConnected = j.collideConnected;
    def.enableLimit = j.useLimits && std::isfinite(j.lowerAngle) && std::isfinite(j.upperAngle);
    def.lowerAngle = std::min(j.lowerAngle, j.upperAngle) * kDegToRad;
    def.upperAngle = std::max(j.lowerAngle, j.upperAngle) * kDegToRad;
    j.handle_ = world.CreateJoint(&def);
  }

  static int Depth(const SceneObject* o) {
    int d = 0;
    for (; o; o = o->Parent()) ++d;
    return d;
  }

  // What the next sync compares the object's placement with, to see it moved by others.
  static void Remember(RigidBody& b, Vec2 position, float angle) {
    b.writtenPosition_ = position;
    b.writtenAngle_ = angle;
    b.written_ = true;
  }

  void WriteBack() {
    if (depthDirty) {
      byDepth.clear();
      for (RigidBody* b : bodies)
        if (b->handle_) byDepth.push_back(b);
      std::stable_sort(byDepth.begin(), byDepth.end(), [](const RigidBody* a, const RigidBody* b) {
        return Depth(a->GetSceneObject()) < Depth(b->GetSceneObject());
      });
      depthDirty = false;
    }
    for (RigidBody* b : byDepth) {
      b2Body* body = BodyOf(*b);
      const b2Vec2 v = body->GetLinearVelocity();
      b->velocity_ = {v.x, v.y};
      b->angularVelocity_ = body->GetAngularVelocity() * kRadToDeg;
      if (b->kinematic_) continue;
      SceneObject* o = b->GetSceneObject();
      if (!body->IsAwake()) {
        if (!b->written_) Remember(*b, {o->Position().x, o->Position().y}, AngleOf(*o));
        continue;
      }
      const b2Vec2 p = body->GetPosition();
      const float angle = body->GetAngle();
      o->SetPosition({p.x, p.y, o->Position().z});
      o->SetRotation(Quat{0, 0, std::sin(angle * 0.5f), std::cos(angle * 0.5f)});
      // Parents are written first, so what the object reads from now on is what was written here.
      Remember(*b, {p.x, p.y}, angle);
    }
  }
};

}  // namespace detail

namespace {

// The engine's physics phase handler and every body in the world share it.
std::shared_ptr<PhysicsWorld> SharedWorld(Engine& engine) {
  return detail::PhaseOwned<PhysicsWorld>(
      engine, [](Engine&) { return std::make_shared<PhysicsWorld>(); },
      [](Engine& e, std::shared_ptr<PhysicsWorld> world) {
        Engine* at = &e;
        e.SetPhaseHandler(StepPhase::Physics, [world, at] { world->Advance(at->Delta()); });
      });
}

}  // namespace

PhysicsWorld& PhysicsWorld::For(Engine& engine) { return *SharedWorld(engine); }

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<detail::PhysicsWorldImpl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

Vec2 PhysicsWorld::Gravity() const {
  const b2Vec2 g = impl_->world.GetGravity();
  return {g.x, g.y};
}

void PhysicsWorld::SetGravity(Vec2 gravity) {
  if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y)) {
    Log::Error("Physics gravity must be finite; kept as it was.");
    return;
  }
  impl_->world.SetGravity(b2Vec2(gravity.x, gravity.y));
}

bool PhysicsWorld::SetFixedStep(float seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) {
    Log::Error("Physics step of " + std::to_string(seconds) + " s refused: it must be positive and finite.");
    return false;
  }
  fixedStep_ = seconds;
  return true;
}

int PhysicsWorld::Advance(float scaledSeconds) {
  if (!std::isfinite(scaledSeconds) || scaledSeconds <= 0) return 0;
  pending_ += scaledSeconds;
  // A long frame catches up by at most a few steps; the rest of the time is let go, not piled up.
  constexpr int kMostSteps = 16;
  int ran = 0;
  while (pending_ >= fixedStep_ && ran < kMostSteps) {
    StepOnce();
    pending_ -= fixedStep_;
    ++ran;
  }
  if (ran == kMostSteps && pending_ >= fixedStep_) pending_ = 0;
  return ran;
}

void PhysicsWorld::StepOnce() {
  auto& w = *impl_;
  for (RigidBody* b : w.bodies) w.SyncBody(*b, fixedStep_);
  for (Collider* c : w.colliders) w.SyncCollider(*c);
  // A dynamic body whose shapes give it no mass (none yet, or density 0) still falls: it weighs 1.
  for (RigidBody* b : w.bodies)
    if (b2Body* body = detail::PhysicsWorldImpl::BodyOf(*b);
        body && body->GetType() == b2_dynamicBody && !(body->GetMass() > 0)) {
      const b2MassData unit{1.0f, b2Vec2(0, 0), 0.05f};
      body->SetMassData(&unit);
    }
  for (RevoluteJoint* j : w.joints) w.SyncJoint(*j);
  w.world.Step(fixedStep_, std::max(1, velocityIterations), std::max(1, positionIterations));
  w.WriteBack();
  ++steps_;
}

size_t PhysicsWorld::BodyCount() const {
  return static_cast<size_t>(impl_->world.GetBodyCount()) - (impl_->anchor ? 1 : 0);
}
size_t PhysicsWorld::JointCount() const { return static_cast<size_t>(impl_->world.GetJointCount()); }
size_t PhysicsWorld::ColliderCount() const {
  return static_cast<size_t>(std::count_if(impl_->colliders.begin(), impl_->colliders.end(),
                                           [](const Collider* c) { return c->handle_ != nullptr; }));
}

void PhysicsWorld::Add(RigidBody& body) {
  if (std::find(impl_->bodies.begin(), impl_->bodies.end(), &body) == impl_->bodies.end())
    impl_->bodies.push_back(&body);
}
void PhysicsWorld::Add(Collider& collider) {
  if (std::find(impl_->colliders.begin(), impl_->colliders.end(), &collider) == impl_->colliders.end())
    impl_->colliders.push_back(&collider);
}
void PhysicsWorld::Add(RevoluteJoint& joint) {
  if (std::find(impl_->joints.begin(), impl_->joints.end(), &joint) == impl_->joints.end())
    impl_->joints.push_back(&joint);
}
void PhysicsWorld::Drop(RigidBody& body) {
  impl_->ClearBody(body);
  std::erase(impl_->bodies, &body);
  impl_->depthDirty = true;
}
void PhysicsWorld::Drop(Collider& collider) {
  impl_->ClearShapes(collider);
  std::erase(impl_->colliders, &collider);
}
void PhysicsWorld::Drop(RevoluteJoint& joint) {
  impl_->ClearJoint(joint);
  std::erase(impl_->joints, &joint);
}

// ---------------------------------------------------------------------------------------------
// Components

namespace detail {

template <class Part>
void WorldPart<Part>::Remove() {
  if (removed_) return;
  removed_ = true;
  if (auto world = world_.lock()) world->Drop(static_cast<Part&>(*this));
  if (GetSceneObject() && !IsDestroyed()) GetSceneObject()->GetEngine().Destroy(*this);
}

template <class Part>
void WorldPart<Part>::OnEnable() {
  if (removed_) return;
  auto world = world_.lock();
  if (!world) world_ = world = SharedWorld(Owner().GetEngine());
  world->Add(static_cast<Part&>(*this));
}

template <class Part>
void WorldPart<Part>::OnDisable() {
  if (auto world = world_.lock()) world->Drop(static_cast<Part&>(*this));
}

template class WorldPart<RigidBody>;
template class WorldPart<Collider>;
template class WorldPart<RevoluteJoint>;

}  // namespace detail

void RigidBody::SetIsKinematic(bool kinematic) {
  kinematic_ = kinematic;
  written_ = false;
  if (auto* body = static_cast<b2Body*>(handle_)) {
    body->SetType(kinematic ? b2_kinematicBody : b2_dynamicBody);
    body->SetAwake(true);
  }
}

Vec2 RigidBody::Velocity() const {
  if (auto* body = static_cast<b2Body*>(handle_)) return {body->GetLinearVelocity().x, body->GetLinearVelocity().y};
  return velocity_;
}

void RigidBody::SetVelocity(Vec2 velocity) {
  if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y)) return;
  velocity_ = velocity;
  if (auto* body = static_cast<b2Body*>(handle_)) body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
}

float RigidBody::AngularVelocity() const {
  if (auto* body = static_cast<b2Body*>(handle_)) return body->GetAngularVelocity() * kRadToDeg;
  return angularVelocity_;
}

void RigidBody::SetAngularVelocity(float degreesPerSecond) {
  if (!std::isfinite(degreesPerSecond)) return;
  angularVelocity_ = degreesPerSecond;
  if (auto* body = static_cast<b2Body*>(handle_)) body->SetAngularVelocity(degreesPerSecond * kDegToRad);
}

void RigidBody::ApplyImpulse(Vec2 impulse) {
  if (!std::isfinite(impulse.x) || !std::isfinite(impulse.y)) return;
  if (auto* body = static_cast<b2Body*>(handle_); body && !kinematic_)
    body->ApplyLinearImpulseToCenter(b2Vec2(impulse.x, impulse.y), true);
}

float RigidBody::Mass() const {
  auto* body = static_cast<b2Body*>(handle_);
  return body && !kinematic_ ? body->GetMass() : 0;
}

float RevoluteJoint::JointAngle() const {
  auto* joint = static_cast<b2RevoluteJoint*>(static_cast<b2Joint*>(handle_));
  return joint ? joint->GetJointAngle() * kRadToDeg : 0;
}

}  // namespace procession
