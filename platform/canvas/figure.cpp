/*
 * Assembles jointed characters and a coffin from scene objects, capsules, sprites and physics
 * components. BuildFigure turns a skeleton's joint list into a matching tree of bones; AddRagdoll
 * looks those bones up by joint name to give them bodies and hinges, so it has to run after
 * BuildFigure on the same root. Both walk the joints in list order and depend on a parent standing
 * before its children. What covers what is settled by small offsets added to the style's
 * sortingOrder.
 */
#include "platform/canvas/figure.h"

#include <cmath>
#include <vector>

#include "platform/canvas/outline.h"
#include "platform/canvas/render.h"
#include "platform/core/assert.h"
#include "platform/motion/physics.h"

namespace procession {
namespace {

// Matches exact, case-sensitive part names; an unlisted or misspelt one falls through to the
// trousers colour.
Color PartColor(const std::string& part, const FigureStyle& style) {
  if (part == "head" || part == "neck" || part == "hand") return style.skin;
  if (part == "torso" || part == "upperArm" || part == "lowerArm") return style.suit;
  if (part == "foot") return style.shoes;
  return style.trousers;  // hips and legs
}

// Hands the capsule back so that a caller can override what the style set, as the shirt and tie do
// to drop their outline.
CapsuleRenderer& AddCapsule(SceneObject& o, float length, float radius, Color color, const FigureStyle& style,
                            int order) {
  auto& capsule = o.AddComponent<CapsuleRenderer>();
  capsule.length = length;
  capsule.radius = radius;
  capsule.color = color;
  capsule.outlineColor = style.outline;
  capsule.outlineWidth = style.outlineWidth;
  capsule.sortingOrder = order;
  return capsule;
}

SceneObject& AddSprite(SceneObject& parent, const char* name, Vec2 at, Vec2 size, Color color, int order) {
  SceneObject& o = parent.GetEngine().CreateObject(name, &parent);
  o.SetLocalPosition({at.x, at.y, 0});
  auto& sprite = o.AddComponent<SpriteRenderer>();
  sprite.size = size;
  sprite.SetColor(color);
  sprite.sortingOrder = order;
  return o;
}

void Outline(SceneObject& o, Color color, float width) {
  auto& outline = o.AddComponent<OutlineEffect>();
  outline.color = color;
  outline.SetWidth(width);
}

void AddBoxBody(SceneObject& o, Vec2 size) {
  o.AddComponent<RigidBody>().SetIsKinematic(true);
  o.AddComponent<BoxCollider>().size = size;
}

}  // namespace

SceneObject& BuildFigure(SceneObject& root, const Skeleton& skeleton, const FigureStyle& style) {
  PROCESSION_ASSERT(!skeleton.joints.empty(), "build figures from a skeleton with joints (ReadSkeleton gives one)");
  Engine& engine = root.GetEngine();
  // bones[i] is the object of joints[i], which lets a joint's parent index be used directly here.
  std::vector<SceneObject*> bones;
  bones.reserve(skeleton.joints.size());
  for (const Joint& joint : skeleton.joints) {
    // With no bones yet, the first joint passes only with a negative parent, so joint 0 hangs
    // directly under `root`. The size is cast to int because a negative parent compared with an
    // unsigned size would turn into a huge number and fail.
    PROCESSION_ASSERT(joint.parent < static_cast<int>(bones.size()), "list a joint after its parent");
    SceneObject* parent = joint.parent >= 0 ? bones[static_cast<size_t>(joint.parent)] : &root;
    SceneObject& bone = engine.CreateObject(joint.name, parent);
    bone.SetLocalPosition({joint.offset.x, joint.offset.y, 0});
    bone.SetLocalRotation(BoneRotation(joint.restAngle));
    bones.push_back(&bone);
    const int order = style.sortingOrder + joint.depth;
    AddCapsule(bone, joint.length, joint.radius, PartColor(joint.part, style), style, order);
    if (joint.part == "torso" && style.wearsShirt) {
      // A shirt front with a tie down the middle of the jacket.
      SceneObject& shirt = engine.CreateObject("shirt", &bone);
      // Along the torso the shirt runs from 0.45 to 0.95 of the joint's length and the tie from
      // 0.5 to 0.9, one order further forward, so the tie lies within the shirt.
      shirt.SetLocalPosition({0, joint.length * 0.45f, 0});
      AddCapsule(shirt, joint.length * 0.5f, joint.radius * 0.38f, style.shirt, style, order + 1).outlineWidth = 0;
      SceneObject& tie = engine.CreateObject("tie", &bone);
      tie.SetLocalPosition({0, joint.length * 0.5f, 0});
      AddCapsule(tie, joint.length * 0.4f, joint.radius * 0.12f, style.tie, style, order + 2).outlineWidth = 0;
    }
    if (joint.part == "head" && style.wearsHat) {
      // A top hat on the crown of the head.
      const float top = joint.length + joint.radius;
      // With a head radius of 0.1 the brim spans top − 0.025 to top + 0.005 and the crown top −
      // 0.005 to top + 0.125, so the two overlap and leave no gap.
      AddSprite(bone, "hatBrim", {0, top - 0.01f}, {joint.radius * 2.7f, joint.radius * 0.3f}, style.hat, order + 1);
      AddSprite(bone, "hatCrown", {0, top + joint.radius * 0.6f}, {joint.radius * 1.7f, joint.radius * 1.3f}, style.hat,
                order + 1);
    }
  }
  return *bones.front();
}

void AddRagdoll(SceneObject& root, const Skeleton& skeleton, int collisionGroup) {
  // Indexed like the joints; an entry stays null where no bone was found, and a child of such a
  // bone gets a body and collider but no hinge.
  std::vector<RigidBody*> bodies(skeleton.joints.size(), nullptr);
  for (size_t j = 0; j < skeleton.joints.size(); ++j) {
    const Joint& joint = skeleton.joints[j];
    SceneObject* bone = FindBone(root, joint.name);
    if (!bone) continue;
    auto& body = bone->AddComponent<RigidBody>();
    body.SetIsKinematic(true);
    body.angularDamping = 0.6f;
    bodies[j] = &body;
    auto& collider = bone->AddComponent<CapsuleCollider>();
    collider.radius = joint.radius;
    collider.length = joint.length;
    collider.collisionGroup = collisionGroup;
    collider.friction = 0.8f;
    PROCESSION_ASSERT(joint.parent < static_cast<int>(j), "list a joint after its parent");
    if (joint.parent < 0 || !bodies[static_cast<size_t>(joint.parent)]) continue;
    auto& hinge = bone->AddComponent<RevoluteJoint>();
    hinge.connectedBody = Ref<RigidBody>(bodies[static_cast<size_t>(joint.parent)]);
    hinge.useLimits = true;
    hinge.lowerAngle = joint.lowerLimit;
    hinge.upperAngle = joint.upperLimit;
    hinge.useReferenceAngle = true;
    hinge.referenceAngle = joint.restAngle;
  }
}

CoffinParts BuildCoffin(SceneObject& root, const CoffinStyle& style) {
  Engine& engine = root.GetEngine();
  const Vec2 size = style.size;
  const int order = style.sortingOrder;
  CoffinParts parts;
  SceneObject& main = engine.CreateObject("main", &root);
  parts.main = &main;
  Outline(AddSprite(main, "back", {0, 0}, size, style.inside, order), style.outline, style.outlineWidth);
  // For the default 2.1 × 0.5 box the front is 0.31 high and centred at −0.095, so it reaches from
  // the box's bottom at −0.25 up to 0.06; the trim sits just below that edge, centred at 0.02.
  const float front = size.y * 0.62f;  // the front panel hides the lower part of what lies inside
  Outline(AddSprite(main, "front", {0, (front - size.y) / 2}, {size.x, front}, style.wood, order + 20), style.outline,
          style.outlineWidth);
  AddSprite(main, "trim", {0, front - size.y / 2 - size.y * 0.08f}, {size.x, size.y * 0.1f}, style.trim, order + 21);
  AddBoxBody(main, size);
  parts.bed = &engine.CreateObject("bed", &main);
  parts.bed->SetLocalPosition({0, size.y * 0.2f, 0});

  const Vec2 lidSize{size.x * 0.5f, size.y * 0.2f};
  SceneObject& cover = engine.CreateObject("cover", &root);
  parts.cover = &cover;
  // With the default size and 25° the lid is 1.05 long and its centre lands at about (−0.57,
  // 0.47), which keeps its lower end on the corner (−1.05, 0.25).
  const float a = style.lidAngle * kDegToRad;
  // Hinged at the box's top left corner: the lid's centre half its length along its slope.
  cover.SetLocalPosition({-size.x / 2 + std::cos(a) * lidSize.x / 2, size.y / 2 + std::sin(a) * lidSize.x / 2, 0});
  cover.SetLocalRotation(BoneRotation(style.lidAngle));
  Outline(AddSprite(cover, "lid", {0, 0}, lidSize, style.lid, order + 1), style.outline, style.outlineWidth);
  AddBoxBody(cover, lidSize);
  return parts;
}

}  // namespace procession
