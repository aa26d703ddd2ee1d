/*
 * Builds a showcase scene for the figure rig and runs a short timed script over it. Build loads
 * the shared state machines first, then sets up the camera, a row of four dancers, and a lower row
 * with a bearer holding a lantern and a body in a coffin. It ends by giving a RigDirector
 * references to the parts that change. From then on the director's Update drives the slump and the
 * lantern's glow, while its routine triggers the sitting up, the clapping and the fall.
 */
#include "app/scenes/rig_gallery.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/scenes/bearer_team.h"
#include "app/scenes/scene_elements.h"
#include "platform/canvas/figure.h"
#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"
#include "platform/motion/animation.h"
#include "platform/motion/physics.h"

namespace procession {
namespace {

// Heights at which the figures' roots stand. Floors are 0.2 high and centred 0.1 below these
// values, so their top edges meet the figures' roots exactly.
constexpr float kTopGround = 0.6f;
constexpr float kBottomGround = -3.9f;

// Plays the gallery's script: the lower figure tires, slumps and falls as a ragdoll, dropping its
// lantern; the body in the coffin sits up and claps; the lantern's glow breathes.
class RigDirector : public Component {
 public:
  Ref<AnimationController> faller;
  Ref<SceneObject> fallerRoot;
  Ref<AnimationController> body;
  Ref<MultiParentConstraint> lanternHold;
  Ref<RigidBody> lantern;
  Ref<Light> glow;
  Ref<Light> coffinGlow;

  // The script waits for the first frame because Build fills in the references only after adding
  // the component.
  void OnFirstFrame() override { StartRoutine("Script", Script()); }

  void Update() override {
    time_ += Owner().GetEngine().Delta();
    // The sine swings the intensity between 0.5 and 1, about once every 1.26 seconds.
    if (glow) glow->SetIntensity(0.75f + 0.25f * std::sin(time_ * 5));
    // The slump layer's weight stays 0 until 0.5 s, is 0.5 at 1.25 s and reaches 1 at 2 s. The
    // bearer then hangs fully slumped until the script drops him at about 2.6 s.
    if (faller && !fallen_) faller->SetLayerWeight(6, Clamp01((time_ - 0.5f) / 1.5f));
  }

 private:
  // The waits add up: the body sits up at 1.2 s, claps at 2.0 s as the coffin lights up, and the
  // bearer falls at 2.6 s. Lengthening an early wait delays everything after it.
  Routine Script() {
    co_await WaitSeconds(1.2f);
    if (body) body->SetTrigger("SitUp");
    co_await WaitSeconds(0.8f);
    if (body) body->SetBool("IsClapping", true);
    if (coffinGlow) coffinGlow->SetIntensity(1);
    co_await WaitSeconds(0.6f);
    Fall();
  }

  void Fall() {
    fallen_ = true;
    // The controller stops first, so that animation no longer poses the bones once physics moves
    // them.
    if (faller) faller->SetEnabled(false);
    if (SceneObject* root = fallerRoot.Get()) {
      std::vector<SceneObject*> stack{root};
      // Walks the whole figure, since the rigid bodies sit on bones at different depths. Each one
      // is released and given the same slight push to the right and up, so the figure topples
      // instead of sinking straight down.
      while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (auto* b = o->GetComponent<RigidBody>()) {
          b->SetIsKinematic(false);
          b->ApplyImpulse({0.02f, 0.01f});
        }
        for (const auto& c : o->Children()) stack.push_back(c.get());
      }
    }
    // The lantern leaves the hand and drops loose.
    if (lanternHold) lanternHold->SetEnabled(false);
    // Released after the constraint is off, which would otherwise keep pulling the lantern back to
    // the hand.
    if (lantern) lantern->SetIsKinematic(false);
  }

  float time_ = 0;
  bool fallen_ = false;
};

// Creates a figure and returns its controller, whose Owner is the figure's root. The skeleton is
// taken from the same state machine that will drive it, so the built bones match the ones the
// animation moves. A null parent puts the figure at the top level, and `at` is local to the
// parent.
AnimationController& Figure(Engine& e, const std::string& name, Vec2 at, const BearerRigs& machines, bool body,
                            const FigureStyle& style, SceneObject* parent = nullptr) {
  SceneObject& root = e.CreateObject(name, parent);
  root.SetLocalPosition({at.x, at.y, 0});
  const auto& machine = body ? machines.body : machines.bearer;
  BuildFigure(root, *machine->skeleton, style);
  auto& controller = root.AddComponent<AnimationController>();
  controller.SetStateMachine(machine);
  return controller;
}

void Caption(Engine& e, SceneObject& canvas, const std::string& text, Vec2 at) {
  SceneObject& o = e.CreateObject(text, &canvas);
  auto& rect = o.AddComponent<LayoutRect>();
  rect.SetSizeDelta({300, 50});
  rect.SetAnchoredPosition(at);
  auto& label = o.AddComponent<TextLabel>();
  label.SetText(text);
  label.SetFontSize(34);
  label.SetColor({0.85f, 0.87f, 0.92f, 1});
}

void Build(Engine& e) {
  BearerRigs machines;
  std::string error;
  // Loading comes before any object is created, so a failure logs the error and leaves the scene
  // empty, not half built.
  if (!LoadBearerRigs(machines, error)) {
    Log::Error(error);
    return;
  }

  SceneObject& cameraObject = e.CreateObject("Camera");
  cameraObject.SetLocalPosition({0, -0.6f, -10});
  Camera& camera = cameraObject.AddComponent<Camera>();
  camera.orthographic = true;
  camera.orthographicSize = 4.8f;

  SceneObject& canvas = e.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<LayoutRect>();

  // Upper row: one figure for each dance number.
  detail::Sprite(e, nullptr, "Stage", {0, kTopGround - 0.1f}, {5.6f, 0.2f}, {0.32f, 0.27f, 0.24f, 1}, -10);
  const float xs[4] = {-2.0f, -0.67f, 0.67f, 2.0f};
  const Color suits[4] = {
      {0.13f, 0.13f, 0.16f, 1}, {0.2f, 0.16f, 0.28f, 1}, {0.12f, 0.22f, 0.2f, 1}, {0.3f, 0.14f, 0.12f, 1}};
  for (int i = 0; i < 4; ++i) {
    FigureStyle style;
    style.suit = suits[i];
    // Steps of ten give the dancers base orders 0, 10, 20 and 30, leaving room for each figure's
    // own layers between them.
    style.sortingOrder = 10 * i;
    const std::string dance = "Dance_" + std::to_string(i);
    AnimationController& c = Figure(e, "Dancer " + std::to_string(i), {xs[i], kTopGround}, machines, false, style);
    c.SetTrigger(dance);
    // Captions use 200 canvas units to one world unit, so the dancer at x = -0.67 has his caption
    // at -134.
    Caption(e, canvas, "Dance " + std::to_string(i), {xs[i] * 200, 880});
  }

  // Lower row: a tiring bearer with a lantern who falls, and the coffin with the body in it.
  SceneObject& ground = e.CreateObject("Ground");
  ground.SetLocalPosition({0, kBottomGround - 0.1f, 0});
  // The collider gives the ragdoll and the lantern something to land on; the upper stage is a
  // sprite alone, as nobody falls there.
  ground.AddComponent<BoxCollider>().size = {12, 0.2f};
  detail::Sprite(e, &ground, "Floor", {0, 0}, {5.6f, 0.2f}, {0.32f, 0.27f, 0.24f, 1}, -10);

  FigureStyle fallerStyle;
  fallerStyle.sortingOrder = 60;
  AnimationController& faller = Figure(e, "Bearer", {-1.6f, kBottomGround}, machines, false, fallerStyle);
  // The ragdoll is attached from the start, and RigDirector::Fall later makes its bodies dynamic.
  AddRagdoll(faller.Owner(), *machines.bearer->skeleton, -1);
  Caption(e, canvas, "Slump, then ragdoll", {-320, -120});

  // The lantern hangs from the bearer's right hand through a multi-parent constraint.
  SceneObject& lanternObject = e.CreateObject("Lantern");
  detail::Sprite(e, &lanternObject, "Case", {0, 0}, {0.16f, 0.22f}, {0.85f, 0.62f, 0.25f, 1}, 80);
  auto& lanternLight = lanternObject.AddComponent<Light>();
  lanternLight.color = {1.0f, 0.75f, 0.35f, 1};
  lanternLight.range = 0.9f;
  auto& lanternBody = lanternObject.AddComponent<RigidBody>();
  // Kinematic while held, so the constraint places the lantern and gravity does not.
  lanternBody.SetIsKinematic(true);
  lanternObject.AddComponent<BoxCollider>().size = {0.16f, 0.22f};
  auto& hold = lanternObject.AddComponent<MultiParentConstraint>();
  // The lantern is created at the origin, far from the hand; keeping that offset would leave it
  // floating there instead of in the grip.
  hold.maintainOffset = false;
  // The path follows the bone names below the figure's root, so renaming or reparenting a bone on
  // the right arm means changing it here too.
  SceneObject* hand = faller.Owner().FindChild("hips/spine/upperArmR/lowerArmR/handR");
  hold.SetSources({{Ref<SceneObject>(hand), 1}});

  SceneObject& coffin = e.CreateObject("Coffin");
  coffin.SetLocalPosition({1.0f, kBottomGround + 0.25f, 0});
  CoffinStyle coffinStyle;
  coffinStyle.sortingOrder = 20;
  const CoffinParts coffinParts = BuildCoffin(coffin, coffinStyle);
  FigureStyle bodyStyle;
  bodyStyle.suit = {0.55f, 0.6f, 0.5f, 1};
  bodyStyle.skin = {0.62f, 0.78f, 0.6f, 1};
  bodyStyle.wearsHat = false;
  bodyStyle.sortingOrder = 25;
  // Lying along the box, hips near its middle and head to the right.
  AnimationController& body = Figure(e, "Body", {-0.95f, 0}, machines, true, bodyStyle, coffinParts.bed);
  // A turn of -90 degrees takes the figure's up direction to +x, which lays it along the bed.
  body.Owner().SetLocalEulerAngles({0, 0, -90});
  auto& coffinLight = coffin.AddComponent<Light>();
  coffinLight.color = {0.6f, 0.9f, 0.6f, 1};
  coffinLight.range = 1.6f;
  // Starts dim; the director raises it to 1 when the clapping begins.
  coffinLight.SetIntensity(0.2f);
  Caption(e, canvas, "Sit up, clap", {200, -120});

  auto& director = e.CreateObject("Director").AddComponent<RigDirector>();
  director.faller = Ref<AnimationController>(&faller);
  director.fallerRoot = Ref<SceneObject>(&faller.Owner());
  director.body = Ref<AnimationController>(&body);
  director.lanternHold = Ref<MultiParentConstraint>(&hold);
  director.lantern = Ref<RigidBody>(&lanternBody);
  director.glow = Ref<Light>(&lanternLight);
  director.coffinGlow = Ref<Light>(&coffinLight);
}

}  // namespace

void RegisterRigGallery(Engine& engine) { engine.RegisterScene("rig-gallery", Build); }

}  // namespace procession
