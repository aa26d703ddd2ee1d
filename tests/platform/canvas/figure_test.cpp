/*
 * Checks how a character and a coffin are assembled from plain descriptions. BuildFigure turns a
 * skeleton's joints into a tree of named scene objects with capsules to draw, and AddRagdoll then
 * gives those same bones bodies, colliders and joints, so it has to run second and with the same
 * skeleton. BuildCoffin makes a box and a lid as separate parts. The tests find bones by their
 * path from the root and compare them with the numbers in TwoBones and the style.
 */
#include "platform/canvas/figure.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/canvas/render.h"
#include "platform/motion/physics.h"

namespace procession {
namespace {

// Three joints in a chain. The second field is the index of the parent in this list, -1 for the
// root, and here each parent comes before its child. Then come the offset from the parent, the
// rest angle in degrees, the length and radius, the part that picks the colour, the drawing order
// and the two angle limits.
Skeleton TwoBones() {
  Skeleton s;
  s.joints.push_back({"hips", -1, {0, 1}, 0, 0.2f, 0.15f, "hips", 2, -30, 30});
  s.joints.push_back({"spine", 0, {0, 0.2f}, 0, 0.5f, 0.18f, "torso", 3, -20, 25});
  s.joints.push_back({"head", 1, {0, 0.5f}, 10, 0.1f, 0.12f, "head", 6, -35, 35});
  return s;
}

TEST(Figure, EveryJointBecomesANamedBoneAtItsRestPoseDressedByItsPart) {
  Engine engine;
  SceneObject& root = engine.CreateObject("character");
  FigureStyle style;
  // Joint orders are added to this base: the head's 6 becomes 106 in the table below.
  style.sortingOrder = 100;
  SceneObject& hips = BuildFigure(root, TwoBones(), style);
  EXPECT_EQ(hips.Name(), "hips");
  EXPECT_EQ(hips.Parent(), &root);
  SceneObject* head = root.FindChild("hips/spine/head");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->LocalPosition(), (Vec3{0, 0.5f, 0}));
  EXPECT_NEAR(head->LocalRotation().ToEuler().z, 10, 1e-3);

  const struct {
    const char* path;
    Color color;
    float length, radius;
    int order;
  } cases[] = {{"hips", style.trousers, 0.2f, 0.15f, 102},
               {"hips/spine", style.suit, 0.5f, 0.18f, 103},
               {"hips/spine/head", style.skin, 0.1f, 0.12f, 106}};
  for (const auto& c : cases) {
    auto* capsule = root.FindChild(c.path)->GetComponent<CapsuleRenderer>();
    ASSERT_NE(capsule, nullptr) << c.path;
    EXPECT_EQ(capsule->color, c.color) << c.path;
    EXPECT_EQ(capsule->length, c.length) << c.path;
    EXPECT_EQ(capsule->radius, c.radius) << c.path;
    EXPECT_EQ(capsule->sortingOrder, c.order) << c.path;
    EXPECT_EQ(capsule->outlineWidth, style.outlineWidth) << c.path;
  }
  // Shirt and hat are child objects of the spine and the head, so they follow those bones. The
  // second figure below, with both switched off, must lack them.
  EXPECT_NE(root.FindChild("hips/spine/shirt"), nullptr);
  EXPECT_NE(root.FindChild("hips/spine/head/hatCrown"), nullptr);

  SceneObject& plain = engine.CreateObject("plain");
  style.wearsHat = style.wearsShirt = false;
  BuildFigure(plain, TwoBones(), style);
  EXPECT_EQ(plain.FindChild("hips/spine/shirt"), nullptr);
  EXPECT_EQ(plain.FindChild("hips/spine/head/hatCrown"), nullptr);
}

TEST(Figure, TheRagdollGivesEveryBoneAKinematicBodyACapsuleAndAJointToItsParent) {
  Engine engine;
  engine.MakeCurrent();
  SceneObject& root = engine.CreateObject("character");
  const Skeleton skeleton = TwoBones();
  BuildFigure(root, skeleton, {});
  // The last argument is the collision group, which has to reach every bone's capsule unchanged.
  AddRagdoll(root, skeleton, -3);
  for (const char* path : {"hips", "hips/spine", "hips/spine/head"}) {
    SceneObject& bone = *root.FindChild(path);
    auto* body = bone.GetComponent<RigidBody>();
    ASSERT_NE(body, nullptr) << path;
    EXPECT_TRUE(body->IsKinematic()) << path;
    auto* capsule = bone.GetComponent<CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->collisionGroup, -3);
  }
  EXPECT_EQ(root.FindChild("hips")->GetComponent<RevoluteJoint>(), nullptr) << "the root hangs from nothing";
  auto* neck = root.FindChild("hips/spine/head")->GetComponent<RevoluteJoint>();
  ASSERT_NE(neck, nullptr);
  EXPECT_EQ(neck->connectedBody.Get(), root.FindChild("hips/spine")->GetComponent<RigidBody>());
  EXPECT_TRUE(neck->useLimits);
  EXPECT_EQ(neck->lowerAngle, -35);
  EXPECT_EQ(neck->upperAngle, 35);
  // With the reference at the head's rest angle of 10 degrees, limits of -35 and 35 let it turn
  // from -25 to 45 degrees against the spine.
  EXPECT_EQ(neck->referenceAngle, 10) << "limits count from the rest pose";

  // The world is counted after a step. Three bones give three bodies, but only two joints, as the
  // hips have no parent bone.
  engine.Step(1.0 / 64);
  auto& world = PhysicsWorld::For(engine);
  EXPECT_EQ(world.BodyCount(), 3u);
  EXPECT_EQ(world.JointCount(), 2u);
}

TEST(Figure, TheCoffinIsABoxAndALidEachOnItsOwnKinematicBody) {
  Engine engine;
  engine.MakeCurrent();
  SceneObject& root = engine.CreateObject("coffin");
  CoffinStyle style;
  style.size = {2, 0.6f};
  style.sortingOrder = 40;
  const CoffinParts parts = BuildCoffin(root, style);
  ASSERT_NE(parts.main, nullptr);
  ASSERT_NE(parts.cover, nullptr);
  ASSERT_NE(parts.bed, nullptr);
  EXPECT_EQ(parts.bed->Parent(), parts.main);
  for (SceneObject* part : {parts.main, parts.cover}) {
    auto* body = part->GetComponent<RigidBody>();
    ASSERT_NE(body, nullptr) << part->Name();
    EXPECT_TRUE(body->IsKinematic()) << part->Name();
    EXPECT_NE(part->GetComponent<BoxCollider>(), nullptr) << part->Name();
  }
  EXPECT_EQ(parts.main->GetComponent<BoxCollider>()->size, (Vec2{2, 0.6f}));
  // The back draws behind a body lying on the bed, the front panel over it.
  EXPECT_LT(parts.main->FindChild("back")->GetComponent<SpriteRenderer>()->sortingOrder, 45);
  // With a base of 40, this leaves orders 45 to 59 free for whatever lies between the back and the
  // front.
  EXPECT_GT(parts.main->FindChild("front")->GetComponent<SpriteRenderer>()->sortingOrder, 59);
  EXPECT_NEAR(parts.cover->LocalRotation().ToEuler().z, style.lidAngle, 1e-3);
  // The point is half a unit left of the lid's middle in the lid's own space. With the lid's turn
  // and scale applied it has to land on the top left corner of the box: -2 / 2 = -1 and 0.6 / 2 =
  // 0.3.
  const Vec3 hinge = parts.cover->TransformPoint({-0.5f, 0, 0});
  EXPECT_NEAR(hinge.x, -1, 1e-4) << "the lid is hinged on the box's left end";
  EXPECT_NEAR(hinge.y, 0.3f, 1e-4);
}

}  // namespace
}  // namespace procession
