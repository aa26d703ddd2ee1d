/*
 * Checks how rigid bodies, colliders and revolute joints on scene objects behave as the engine
 * runs, from the fixed step rate up to the loss of the whole world. The tests build objects, set
 * up their components, run the engine for some game time and then compare positions, velocities
 * and the world's counts. Parts join the world during a physics step but leave it as soon as they
 * are removed or deactivated, so several tests check the counts both before and after a step. Data
 * flows both ways: dynamic bodies write their motion to their objects, while kinematic bodies
 * follow theirs.
 */
#include "platform/motion/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace procession {
namespace {

// GoogleTest builds a new fixture for each test, so no bodies, counts or time scale carry over
// from one test to the next.
class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() {
    engine.MakeCurrent();
    world.SetFixedStep(1.0f / 128);  // exact in binary, so step counts are exact
  }
  // A static floor whose top is at y = 0.
  SceneObject& Ground() {
    SceneObject& g = engine.CreateObject("ground");
    // The box is centred on its object, so a height of 1 at y = -0.5 puts the top at 0. It has no
    // RigidBody and stands as a static body, which still counts in BodyCount.
    g.SetLocalPosition({0, -0.5f, 0});
    g.AddComponent<BoxCollider>().size = {40, 1};
    return g;
  }
  // Hands the collider back through the reference so that a test can size it before the first
  // step. The type of the pointer passed in also selects which collider is added.
  template <class C>
  SceneObject& Dynamic(const std::string& name, Vec3 at, C*& collider) {
    SceneObject& o = engine.CreateObject(name);
    o.SetLocalPosition(at);
    o.AddComponent<RigidBody>();
    collider = &o.AddComponent<C>();
    return o;
  }

  Engine engine;
  // Must be declared after engine, because members are initialised in declaration order and this
  // one is obtained from it. It refers to the world the engine has now, so it can't be used once
  // the physics handler is replaced.
  PhysicsWorld& world = PhysicsWorld::For(engine);
};

TEST_F(PhysicsTest, StepsRunAtTheFixedRateOfGameTimeInsideTheFrameStep) {
  engine.Run(1.0);
  EXPECT_EQ(world.StepCount(), 128u);
  // At half speed one second of frames is half a second of game time: 64 more steps on top of 128
  // make 192.
  engine.SetTimeScale(0.5f);
  engine.Run(1.0);
  EXPECT_EQ(world.StepCount(), 192u);
  LogCapture log;
  // Zero and NaN are refused with one logged error each, and the earlier step stays in force.
  EXPECT_FALSE(world.SetFixedStep(0));
  EXPECT_FALSE(world.SetFixedStep(NAN));
  EXPECT_EQ(world.FixedStep(), 1.0f / 128);
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

TEST_F(PhysicsTest, DynamicBodiesFallAndComeToRestOnTheGroundByTheirShape) {
  Ground();
  BoxCollider* box;
  CircleCollider* circle;
  CapsuleCollider* capsule;
  SceneObject& b = Dynamic("box", {-3, 2, 5}, box);
  box->size = {1, 0.5f};
  SceneObject& c = Dynamic("circle", {0, 3, 0}, circle);
  circle->radius = 0.3f;
  SceneObject& k = Dynamic("capsule", {3, 2, 0}, capsule);
  capsule->radius = 0.2f;
  capsule->length = 1;
  k.GetComponent<RigidBody>()->fixedRotation = true;

  engine.Run(0.25);
  EXPECT_LT(c.Position().y, 3 - 0.2f) << "falling under gravity";
  engine.Run(3);
  const struct {
    SceneObject* o;
    // The object's height when at rest: half the box's height (0.5 / 2), the circle's radius, and
    // for the capsule the radius of its lower cap. The capsule's origin is the centre of that cap,
    // not the middle of its length, so the 1 does not enter into it.
    float restY;
  } cases[] = {{&b, 0.25f}, {&c, 0.3f}, {&k, 0.2f}};  // the capsule stands on its lower cap
  for (const auto& r : cases) {
    EXPECT_NEAR(r.o->Position().y, r.restY, 0.02f) << r.o->Name();
    EXPECT_NEAR(r.o->GetComponent<RigidBody>()->Velocity().y, 0, 0.05f) << r.o->Name();
  }
  EXPECT_EQ(b.Position().z, 5) << "the body keeps its object's depth";
  // Three dynamic bodies plus the static one that the ground's collider stands on.
  EXPECT_EQ(world.BodyCount(), 4u);
  EXPECT_EQ(world.ColliderCount(), 4u);
}

TEST_F(PhysicsTest, AKinematicBodyFollowsItsObjectAndPushesDynamicOnes) {
  Ground();
  BoxCollider* pusher;
  CircleCollider* ball;
  SceneObject& p = Dynamic("pusher", {-2, 0.5f, 0}, pusher);
  p.GetComponent<RigidBody>()->SetIsKinematic(true);
  SceneObject& c = Dynamic("ball", {0, 0.25f, 0}, ball);
  ball->radius = 0.25f;
  engine.Run(0.2);
  for (int i = 0; i < 1024; ++i) {  // the object is moved by code, 2 units a second
    // 1024 frames of 2/1024 bring the pusher from x = -2 to 0. With 128 physics steps a second,
    // eight frames pass for each physics step, so the body has to cover 1/64 of a unit per step.
    p.SetLocalPosition(p.LocalPosition() + Vec3{2.0f / 1024, 0, 0});
    engine.Step();
  }
  EXPECT_NEAR(p.Position().x, 0, 1e-4) << "a kinematic body is never moved by the world";
  EXPECT_NEAR(p.Position().y, 0.5f, 1e-4);
  EXPECT_GT(c.Position().x, 0.6f) << "pushed ahead of the box";
}

TEST_F(PhysicsTest, SwitchingKinematicKeepsTheMotionAndSwitchingBackHandsTheBodyToItsObject) {
  BoxCollider* box;
  SceneObject& o = Dynamic("box", {0, 0, 0}, box);
  auto& body = *o.GetComponent<RigidBody>();
  body.SetIsKinematic(true);
  // Without gravity the speed taken over at the switch is the only motion left, so the distance
  // covered later can be checked.
  body.gravityScale = 0;
  engine.Run(0.1);
  for (int i = 0; i < 256; ++i) {
    // 3/1024 per frame at 1024 frames a second is a speed of 3 along x. Nobody sets a velocity; it
    // has to come from the object's movement.
    o.SetLocalPosition(o.LocalPosition() + Vec3{3.0f / 1024, 0, 0});
    engine.Step();
  }
  EXPECT_EQ(body.Mass(), 0) << "no mass while kinematic";
  body.SetIsKinematic(false);
  EXPECT_NEAR(body.Velocity().x, 3, 0.05f) << "a dropped bone keeps the speed it was animated with";
  EXPECT_GT(body.Mass(), 0);
  const float x = o.Position().x;
  engine.Run(0.5);
  // Half a second at speed 3 covers 1.5 units.
  EXPECT_NEAR(o.Position().x, x + 1.5f, 0.05f);

  body.SetIsKinematic(true);
  o.SetPosition({-4, 2, 0});
  engine.Run(0.1);
  // Exact equality holds because the object leads again: the world must not write back a position
  // or leftover velocity of its own.
  EXPECT_EQ(o.Position(), (Vec3{-4, 2, 0}));
}

TEST_F(PhysicsTest, AnObjectPlacedByCodeTakesItsDynamicBodyAlong) {
  Ground();
  CircleCollider* shape;
  SceneObject& ball = Dynamic("ball", {0, 0.5f, 0}, shape);
  engine.Run(2);  // at rest on the ground, asleep
  ASSERT_NEAR(ball.Position().y, 0.5f, 0.02f);
  // The body is asleep here, so the move must both carry it to the new place and wake it, or it
  // would hang at y = 3.
  ball.SetPosition({4, 3, 0});
  engine.Run(0.05);
  EXPECT_NEAR(ball.Position().x, 4, 1e-3);
  EXPECT_LT(ball.Position().y, 3) << "and falls again from there";
  EXPECT_GT(ball.Position().y, 2.8f);
  engine.Run(2);
  EXPECT_NEAR(ball.Position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, ACopyOfABodyJoinsTheWorldOnItsOwn) {
  BoxCollider* box;
  SceneObject& held = Dynamic("prop", {1, 2, 0}, box);
  held.GetComponent<RigidBody>()->SetIsKinematic(true);
  engine.Run(0.1);
  SceneObject& loose = engine.Instantiate(held);
  loose.GetComponent<RigidBody>()->SetIsKinematic(false);
  // The original is already in the world, but the copy must not take over that membership.
  // Otherwise two components would stand for one body and the counts below would be 1.
  EXPECT_FALSE(loose.GetComponent<RigidBody>()->InWorld()) << "it joins at the next physics step";
  engine.Run(0.5);
  EXPECT_EQ(world.BodyCount(), 2u);
  EXPECT_EQ(world.ColliderCount(), 2u);
  EXPECT_LT(loose.Position().y, 1.5f) << "the copy falls";
  EXPECT_EQ(held.Position(), (Vec3{1, 2, 0})) << "the original stays in hand";
}

TEST_F(PhysicsTest, ARevoluteJointHoldsItsBodiesTogetherWithinItsLimits) {
  // A bar hung from a fixed post at its top end, released from level.
  SceneObject& post = engine.CreateObject("post");
  post.SetLocalPosition({0, 3, 0});
  auto& postBody = post.AddComponent<RigidBody>();
  postBody.SetIsKinematic(true);
  post.AddComponent<CircleCollider>().radius = 0.05f;

  const struct {
    bool limits;
    float lower, upper;
  } cases[] = {{true, -30, 30}, {false, 0, 0}};
  for (const auto& c : cases) {
    SceneObject& bar = engine.CreateObject("bar");
    bar.SetLocalPosition({0, 3, 0});
    // A turn of -90 degrees about z takes +y to +x, so the capsule, which extends from its origin
    // along +y, starts out level with its end on the post.
    bar.SetLocalEulerAngles({0, 0, -90});  // its +y points along +x
    bar.AddComponent<RigidBody>();
    auto& shape = bar.AddComponent<CapsuleCollider>();
    shape.radius = 0.05f;
    shape.length = 1;
    // The post's circle and the bar's end cap are centred on the same point and overlap
    // throughout, so both are put in group -1.
    shape.collisionGroup = -1;
    post.GetComponent<CircleCollider>()->collisionGroup = -1;
    auto& hinge = bar.AddComponent<RevoluteJoint>();
    hinge.connectedBody = Ref<RigidBody>(&postBody);
    hinge.useLimits = c.limits;
    hinge.lowerAngle = c.lower;
    hinge.upperAngle = c.upper;
    float lowest = 0;
    for (int i = 0; i < 2048; ++i) {
      engine.Step();
      // The angle is in degrees and counts from the pose in which the joint was made, so it starts
      // at 0 although the bar itself is turned by -90. Swinging down is clockwise, hence negative;
      // straight down would be -90.
      lowest = std::min(lowest, hinge.JointAngle());
      const Vec3 top = bar.Position();
      ASSERT_NEAR(top.x, 0, 0.02f) << i;
      ASSERT_NEAR(top.y, 3, 0.02f) << i;
    }
    if (c.limits) {
      EXPECT_NEAR(lowest, -30, 2) << "swings down to its lower limit and no further";
    } else {
      EXPECT_LT(lowest, -80) << "free, it swings on down past the vertical";
    }
    EXPECT_EQ(world.JointCount(), 1u);
    engine.Destroy(bar);
    // Destruction takes effect with the frame, so a step is needed before the count drops. The
    // post stays for the next case.
    engine.Step();
    EXPECT_EQ(world.JointCount(), 0u);
  }
}

TEST_F(PhysicsTest, RemovingAColliderJointOrBodyTakesItOutOfTheWorldAtOnce) {
  Ground();
  // Counts at once, then a second later. A collider left without its body stands as a static body,
  // so taking a bone out for good removes its collider, its joint and its body, in that order.
  const struct {
    const char* what;
    size_t bodies, colliders, joints;
    // Each round starts with three bodies, three colliders and one joint. In the "body" row,
    // removing b's body also takes out its collider and joint, leaving 2, 2 and 0; by a second
    // later the collider has rejoined on a static body, giving 3 and 3, while the joint stays out
    // for lack of a body.
    size_t laterBodies, laterColliders;
  } cases[] = {{"collider", 3, 2, 1, 3, 2}, {"joint", 3, 3, 0, 3, 3}, {"body", 2, 2, 0, 3, 3}, {"all", 2, 2, 0, 2, 2}};
  for (const auto& c : cases) {
    SceneObject& a = engine.CreateObject("a");
    a.SetLocalPosition({0, 2, 0});
    auto& aBody = a.AddComponent<RigidBody>();
    aBody.SetIsKinematic(true);
    a.AddComponent<CircleCollider>().radius = 0.2f;
    SceneObject& b = engine.CreateObject("b");
    b.SetLocalPosition({0, 1.5f, 0});
    auto& bBody = b.AddComponent<RigidBody>();
    auto& bShape = b.AddComponent<CircleCollider>();
    bShape.radius = 0.2f;
    auto& hinge = b.AddComponent<RevoluteJoint>();
    hinge.connectedBody = Ref<RigidBody>(&aBody);
    // Half a unit above b's centre at y = 1.5 is y = 2, the centre of a. The circles have radius
    // 0.2 each, so at a distance of 0.5 they don't touch.
    hinge.anchor = {0, 0.5f};
    engine.Run(0.1);
    ASSERT_EQ(world.BodyCount(), 3u) << c.what;
    ASSERT_EQ(world.JointCount(), 1u);

    // A std::string, so that == compares the text and not the pointers.
    const std::string what = c.what;
    if (what == "collider" || what == "all") bShape.Remove();
    if (what == "joint" || what == "all") hinge.Remove();
    if (what == "body" || what == "all") bBody.Remove();
    EXPECT_EQ(world.BodyCount(), c.bodies) << c.what;
    EXPECT_EQ(world.ColliderCount(), c.colliders) << c.what;
    EXPECT_EQ(world.JointCount(), c.joints) << c.what;
    engine.Step();
    EXPECT_EQ(b.GetComponent<RigidBody>() != nullptr, what == "collider" || what == "joint")
        << "the component is destroyed with the frame";
    EXPECT_EQ(b.GetComponent<RevoluteJoint>() != nullptr, what == "collider" || what == "body");
    engine.Run(1);
    EXPECT_EQ(world.BodyCount(), c.laterBodies) << c.what;
    EXPECT_EQ(world.ColliderCount(), c.laterColliders) << c.what;
    EXPECT_EQ(world.JointCount(), c.joints) << "a removed joint does not come back";
    if (what == "collider") {
      EXPECT_NEAR(b.Position().y, 1.5f, 0.05f) << "still hanging on its joint";
    }
    if (what == "joint") {
      EXPECT_NEAR(b.Position().y, 0.2f, 0.05f) << "fallen loose onto the ground";
    }
    engine.Destroy(a);
    engine.Destroy(b);
    // Lets the destruction take effect, or the next round would not start from three bodies.
    engine.Step();
  }
}

TEST_F(PhysicsTest, InactiveOrDisabledPartsAreOutOfTheWorld) {
  CircleCollider* shape;
  SceneObject& o = Dynamic("ball", {0, 0, 0}, shape);
  // One frame of 1/64 holds two fixed steps, so the ball joins within this single call.
  engine.Step(1.0 / 64);
  EXPECT_EQ(world.BodyCount(), 1u);
  o.SetActive(false);
  EXPECT_EQ(world.BodyCount(), 0u);
  EXPECT_EQ(world.ColliderCount(), 0u);
  o.SetActive(true);
  o.GetComponent<RigidBody>()->SetEnabled(false);
  engine.Step(1.0 / 64);
  EXPECT_EQ(world.BodyCount(), 1u) << "the collider alone makes a static body";
  // Recorded rather than assumed to be the origin, since the ball was dynamic during the first
  // step and may have fallen a little.
  const Vec3 at = o.Position();
  engine.Run(0.5);
  EXPECT_EQ(o.Position(), at);
}

TEST_F(PhysicsTest, ABodyWithoutShapesWeighsOneAndFalls) {
  SceneObject& o = engine.CreateObject("bare");
  o.SetLocalPosition({0, 1, 0});
  auto& body = o.AddComponent<RigidBody>();
  engine.Run(0.5);
  EXPECT_EQ(body.Mass(), 1);
  EXPECT_LT(o.Position().y, 0);
  o.AddComponent<CircleCollider>().density = 2;  // a shape with density gives it its own mass
  engine.Run(0.1);
  // Density times area: 2 * pi * 0.5 squared, about 1.57, with the circle's radius left at its
  // default of 0.5.
  EXPECT_NEAR(body.Mass(), 2 * kPi * 0.25f, 1e-4);
}

TEST_F(PhysicsTest, PlacementsAndSizesThatAreNotNumbersStayOutOfTheWorldWithOneWarning) {
  Ground();
  LogCapture log;
  BoxCollider* box;
  SceneObject& lost = Dynamic("lost", {NAN, 1, 0}, box);
  CircleCollider* circle;
  SceneObject& odd = Dynamic("odd", {2, 1, 0}, circle);
  circle->offset = {NAN, 0};
  SceneObject& hinged = engine.CreateObject("hinged");
  hinged.SetLocalPosition({-2, 1, 0});
  hinged.AddComponent<RigidBody>();
  auto& hinge = hinged.AddComponent<RevoluteJoint>();
  hinge.anchor = {0, INFINITY};
  engine.Run(0.5);
  EXPECT_FALSE(lost.GetComponent<RigidBody>()->InWorld());
  EXPECT_FALSE(hinge.InWorld());
  // With a working circle of radius 0.5 it would come to rest near 0.5; without one nothing stops
  // it at the ground.
  EXPECT_LT(odd.Position().y, 0.5f) << "a body without a usable shape still falls";
  // One each for the placement, the offset and the anchor, although half a second holds some 64
  // physics steps.
  EXPECT_EQ(log.Count(LogLevel::Warning), 3u);
  EXPECT_TRUE(log.Contains("'lost' has a placement that is not a number"));

  lost.SetPosition({-4, 1, 0});  // mended: it joins
  engine.Run(0.1);
  EXPECT_TRUE(lost.GetComponent<RigidBody>()->InWorld());
  EXPECT_LT(lost.Position().y, 1);
}

// Moving a parent carries its children along. If both fall by d and the child were written first,
// the parent's move would drag it down again, to 5 - 2d instead of 5 - d.
TEST_F(PhysicsTest, ChildBodiesAreWrittenBackAfterTheirParents) {
  SceneObject& parent = engine.CreateObject("parent");
  parent.SetLocalPosition({0, 5, 0});
  parent.AddComponent<RigidBody>();
  parent.AddComponent<CircleCollider>().collisionGroup = -2;
  SceneObject& child = engine.CreateObject("child", &parent);
  child.SetLocalPosition({2, 0, 0});
  child.AddComponent<RigidBody>();
  child.AddComponent<CircleCollider>().collisionGroup = -2;
  engine.Run(0.5);
  EXPECT_LT(parent.Position().y, 4);
  EXPECT_NEAR(child.Position().x, 2, 1e-4);
  EXPECT_NEAR(child.Position().y, parent.Position().y, 1e-4) << "both fell alike, neither moved twice";
}

// The world lives in the engine's physics handler; a caller may put another handler there.
TEST_F(PhysicsTest, ReplacingThePhysicsHandlerTakesEveryPartOutOfTheWorldSafely) {
  SceneObject& ground = Ground();
  CircleCollider* circle;
  SceneObject& ball = Dynamic("ball", {0, 3, 0}, circle);
  auto& body = *ball.GetComponent<RigidBody>();
  auto& hinge = ball.AddComponent<RevoluteJoint>();
  hinge.anchor = {1, 0};  // held by the world beside the ball: it swings
  engine.Run(0.25);
  ASSERT_TRUE(body.InWorld() && circle->InWorld() && hinge.InWorld());
  const Vec2 velocity = body.Velocity();
  ASSERT_GT(velocity.Length(), 0);

  engine.SetPhaseHandler(StepPhase::Physics, {});  // the old world ends with its handler
  EXPECT_FALSE(body.InWorld() || circle->InWorld() || hinge.InWorld());
  EXPECT_EQ(body.Velocity(), velocity) << "the last known motion is kept";
  EXPECT_EQ(body.Mass(), 0);
  EXPECT_EQ(hinge.JointAngle(), 0);
  // Outside the world these calls have nothing to act on, and the ball must stay exactly where it
  // is.
  body.SetVelocity({1, 0});
  body.ApplyImpulse({0, 1});
  const float y = ball.Position().y;
  engine.Run(0.25);
  EXPECT_EQ(ball.Position().y, y) << "nothing steps the bodies now";

  // Enabled again, the parts join a new world of the engine, which steps them.
  for (Component* part : {static_cast<Component*>(ground.GetComponent<BoxCollider>()), static_cast<Component*>(&body),
                          static_cast<Component*>(circle), static_cast<Component*>(&hinge)}) {
    // Switching a part off and on again makes it register anew; setting true alone would change
    // nothing, as the part is still enabled.
    part->SetEnabled(false);
    part->SetEnabled(true);
  }
  engine.Run(0.25);
  EXPECT_TRUE(body.InWorld() && circle->InWorld() && hinge.InWorld());
  EXPECT_NE(ball.Position().y, y);
  // Looked up afresh, because the fixture's reference belongs to the world that ended with the old
  // handler.
  EXPECT_EQ(PhysicsWorld::For(engine).BodyCount(), 2u);
  EXPECT_EQ(PhysicsWorld::For(engine).JointCount(), 1u);
  engine.Destroy(ball);
  engine.Step();
  // Only the ground's static body is left.
  EXPECT_EQ(PhysicsWorld::For(engine).BodyCount(), 1u);
}

}  // namespace
}  // namespace procession
