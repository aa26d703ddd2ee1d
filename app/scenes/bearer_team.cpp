#include "app/scenes/bearer_team.h"

#include <memory>
#include <vector>

#include "app/scenes/scene_elements.h"
#include "platform/canvas/figure.h"
#include "platform/canvas/particle_system.h"
#include "platform/canvas/render.h"
#include "platform/canvas/value_curve.h"
#include "platform/io/assets.h"
#include "platform/motion/animation.h"
#include "platform/motion/physics.h"
#include "team/fx_character.h"
#include "team/fx_coffin.h"
#include "team/fx_ragdoll_utils.h"
#include "team/fx_utils.h"
#include "tween/tween_rotation.h"
#include "tween/tween_scale.h"

namespace procession {
namespace {

constexpr int kRagdollGroup = -1;  // no two parts of the procession collide with each other
constexpr const char* kRightHand = "hips/spine/upperArmR/lowerArmR/handR";
constexpr const char* kLeftHand = "hips/spine/upperArmL/lowerArmL/handL";
constexpr float kShoulderHeight = 1.55f;  // above the feet, where the coffin rests

// A character: its figure and ragdoll under `root`, the controller, the character and its switch.
FXCharacter& Character(SceneObject& root, const std::shared_ptr<const AnimationStateMachine>& machine,
                       const FigureStyle& style) {
  BuildFigure(root, *machine->skeleton, style);
  AddRagdoll(root, *machine->skeleton, kRagdollGroup);
  AnimationController& animator = root.AddComponent<AnimationController>();
  animator.SetStateMachine(machine);
  FXCharacter& character = root.AddComponent<FXCharacter>();
  character.animator = &animator;
  FXRagdollUtils& ragdoll = root.AddComponent<FXRagdollUtils>();
  ragdoll.rigRoot = &root;
  ragdoll.FindObjects();  // before any prop is added, so that only the bones are listed
  return character;
}

using detail::Sprite;

// A held prop that drops loose when its holder falls.
SceneObject& Prop(Engine& e, SceneObject& hand, const std::string& name, Vec2 at, Vec2 size) {
  SceneObject& prop = e.CreateObject(name, &hand);
  prop.SetLocalPosition({at.x, at.y, 0});
  prop.AddComponent<RigidBody>().SetIsKinematic(true);
  BoxCollider& box = prop.AddComponent<BoxCollider>();
  box.size = size;
  box.collisionGroup = kRagdollGroup;
  return prop;
}

void Leader(Engine& e, SceneObject& root, FXCharacter& leader, int order) {
  SceneObject* right = root.FindChild(kRightHand);
  SceneObject* left = root.FindChild(kLeftHand);
  std::vector<Ref<SceneObject>> props;
  if (right) {
    // The lantern's flame flickers by a looping curve; its case and its glow each fade from their
    // own starting values.
    SceneObject& lantern = Prop(e, *right, "Lantern", {0, -0.2f}, {0.18f, 0.24f});
    SpriteRenderer& flame = lantern.AddComponent<SpriteRenderer>();
    flame.size = {0.16f, 0.22f};
    flame.SetColor({1.0f, 0.8f, 0.35f, 0.95f});
    flame.sortingOrder = order + 20;
    Light& glow = lantern.AddComponent<Light>();
    glow.color = {1.0f, 0.72f, 0.35f, 1};
    glow.range = 1.1f;
    glow.SetIntensity(0.9f);
    FXUtils& flicker = lantern.AddComponent<FXUtils>();
    flicker.enableAlphaCurve = true;
    flicker.alphaCurve = ValueCurve({{0, 1}, {0.3f, 0.7f}, {0.55f, 0.95f}, {0.8f, 0.75f}, {1, 1}});
    flicker.alphaCurveDuration = 0.9f;
    props.emplace_back(&lantern);
  }
  if (left) {
    SceneObject& cane = Prop(e, *left, "Cane", {0, -0.35f}, {0.06f, 0.8f});
    Sprite(e, &cane, "Shaft", {0, 0}, {0.05f, 0.8f}, {0.2f, 0.12f, 0.06f, 1}, order + 20);
    Sprite(e, &cane, "Knob", {0, 0.4f}, {0.09f, 0.09f}, {0.85f, 0.7f, 0.3f, 1}, order + 21,
           SpriteRenderer::Shape::Circle);
    props.emplace_back(&cane);
  }
  leader.GetComponent<FXRagdollUtils>()->detachableObjects = std::move(props);
}

}  // namespace

BearerTeam BuildBearerTeam(Engine& e, const std::string& lineUpName, float centreX, float groundY) {
  return detail::BuildBearerTeam(e, {lineUpName}, true, centreX, groundY);
}

BearerTeam BuildBearerTeam(Engine& e, const std::vector<std::string>& lineUpNames, float centreX, float groundY) {
  return detail::BuildBearerTeam(e, lineUpNames, false, centreX, groundY);
}

bool LoadBearerRigs(BearerRigs& rigs, std::string& error) {
  return LoadAnimationStateMachine(AssetPath("animation/bearer.machine.json").string(), rigs.bearer, error) &&
         LoadAnimationStateMachine(AssetPath("animation/coffin_body.machine.json").string(), rigs.body, error);
}

namespace detail {

BearerTeam BuildBearerTeam(Engine& e, const std::vector<std::string>& lineUpNames, bool withEmptyLineUp, float centreX,
                           float groundY) {
  BearerTeam out;
  BearerRigs rigs;
  std::string error;
  if (!LoadBearerRigs(rigs, error)) {
    Log::Error(error);
    return out;
  }

  SceneObject& procession = e.CreateObject("Procession");
  procession.SetLocalPosition({centreX, groundY, 0});
  SceneObject& ground = e.CreateObject("Ground", &procession);
  ground.SetLocalPosition({0, -0.15f, 0});
  ground.AddComponent<BoxCollider>().size = {40, 0.3f};

  // The leader walks ahead, free-handed for dancing.
  SceneObject& leaderObject = e.CreateObject("Leader", &procession);
  leaderObject.SetLocalPosition({-3.9f, 0, 0});
  FigureStyle leaderStyle;
  leaderStyle.suit = {0.22f, 0.12f, 0.3f, 1};
  leaderStyle.sortingOrder = 200;
  FXCharacter& leader = Character(leaderObject, rigs.bearer, leaderStyle);
  leader.isLeader = true;
  Leader(e, leaderObject, leader, leaderStyle.sortingOrder);
  out.leader = &leader;

  // The team's object holds line-ups only; the one named after the level being played is shown.
  SceneObject& teamObject = e.CreateObject("Bearer Team", &procession);
  FXCoffinTeam& team = teamObject.AddComponent<FXCoffinTeam>();
  team.leader = &leader;
  team.maxCycleOffset = 0.12f;
  out.team = &team;
  // Three pairs along the coffin: the far (left) side behind it, the near (right) side in front.
  // Each level's line-up wears its own tint; the coffin follows the first line-up's front bearer.
  const float xs[3] = {-1.9f, -0.2f, 1.5f};
  const Color suits[3] = {{0.1f, 0.1f, 0.13f, 1}, {0.14f, 0.13f, 0.17f, 1}, {0.12f, 0.12f, 0.12f, 1}};
  const Color tints[4] = {{0, 0, 0, 0}, {0.0f, 0.04f, 0.08f, 0}, {0.08f, 0.02f, 0.0f, 0}, {0.03f, 0.07f, 0.02f, 0}};
  SceneObject* front = nullptr;
  for (size_t n = 0; n < lineUpNames.size(); ++n) {
    SceneObject& lineUp = e.CreateObject(lineUpNames[n], &teamObject);
    const Color tint = tints[n % 4];
    for (int i = 0; i < 6; ++i) {
      const bool left = i % 2 == 0;
      SceneObject& member = e.CreateObject("Bearer " + std::to_string(i + 1), &lineUp);
      member.SetLocalPosition({xs[i / 2] + (left ? 0.25f : 0), left ? 0.12f : 0, 0});
      FigureStyle style;
      const Color suit = suits[i / 2];
      style.suit = {suit.r + tint.r, suit.g + tint.g, suit.b + tint.b, 1};
      style.sortingOrder = left ? 20 + 10 * i : 120 + 10 * i;
      FXCharacter& c = Character(member, rigs.bearer, style);
      c.isLeftSide = left;
      if (!left && !front) front = &member;
    }
  }
  if (withEmptyLineUp) e.CreateObject("Another level", &teamObject);

  // The coffin rests on the bearers' shoulders and keeps its distance to the front bearer's head,
  // so that it comes down with him when the team falls.
  SceneObject& coffinObject = e.CreateObject("Coffin", &procession);
  coffinObject.SetLocalPosition({-0.1f, kShoulderHeight + 0.3f, 0});
  CoffinStyle coffinStyle;
  coffinStyle.size = {4.4f, 0.6f};
  coffinStyle.lidAngle = 12;
  coffinStyle.sortingOrder = 90;
  const CoffinParts coffinParts = BuildCoffin(coffinObject, coffinStyle);
  for (SceneObject* part : {coffinParts.main, coffinParts.cover})
    if (part)
      for (Collider* collider : part->GetComponents<Collider>()) collider->collisionGroup = kRagdollGroup;
  RigidBody* coffinBody = coffinParts.main ? coffinParts.main->GetComponent<RigidBody>() : nullptr;
  RigidBody* lidBody = coffinParts.cover ? coffinParts.cover->GetComponent<RigidBody>() : nullptr;

  // The body lies in the middle of the box, head to the right, between the box's back and its front panel.
  SceneObject& bodyObject = e.CreateObject("Body", coffinParts.bed ? coffinParts.bed : &coffinObject);
  bodyObject.SetLocalPosition({-0.95f, 0, 0});
  bodyObject.SetLocalEulerAngles({0, 0, -90});
  FigureStyle bodyStyle;
  bodyStyle.suit = {0.55f, 0.6f, 0.5f, 1};
  bodyStyle.skin = {0.62f, 0.78f, 0.6f, 1};
  bodyStyle.wearsHat = false;
  bodyStyle.sortingOrder = 95;
  FXCharacter& body = Character(bodyObject, rigs.body, bodyStyle);
  body.isLeader = true;  // no carrying pose

  FXCoffin& coffin = coffinObject.AddComponent<FXCoffin>();
  coffin.followTarget = front ? front->FindChild("hips/spine/neck/head") : nullptr;
  coffin.main = coffinBody;
  coffin.cover = lidBody;
  coffin.body = &body;
  team.coffin = &coffin;
  out.coffin = &coffin;

  // The finale: a pale halo swells over the coffin, the coffin tips towards the viewer's left and
  // the body sits up to clap.
  SceneObject& finaleObject = e.CreateObject("Finale", &procession);
  finaleObject.SetLocalPosition({-1.2f, kShoulderHeight + 1.6f, 0});
  Sprite(e, &finaleObject, "Halo", {0, 0}, {1.6f, 1.6f}, {0.9f, 1.0f, 0.85f, 0.28f}, 80, SpriteRenderer::Shape::Circle);
  TweenScale& swell = finaleObject.AddComponent<TweenScale>();
  swell.valueOut = {0, 0, 1};
  swell.valueIn = {1, 1, 1};
  swell.z = true;
  swell.timeIn = 0.5f;
  swell.easeIn = Ease::OutBack;
  TweenRotation& tip = coffinObject.AddComponent<TweenRotation>();
  tip.startState = false;
  tip.valueOut = {0, 0, 0};
  tip.valueIn = {0, 0, 8};
  tip.timeIn = 0.5f;
  FXSuccess& finale = finaleObject.AddComponent<FXSuccess>();
  finale.coffinRotator = &tip;
  finale.zombieAnimator = body.animator;
  out.finale = &finale;
  return out;
}

}  // namespace detail

}  // namespace procession
