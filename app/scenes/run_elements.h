#pragma once
// Contents: the pieces of a dance run's page that the scenes with a run share: the tweens its widgets
// pop, flash and show with, the presses of the dance buttons from pointers and keys, the tap ring of
// the tap area, and the chromatic pulse of every beat.
#include "dance/dance_sheet_data.h"
#include "dance/fx_manager.h"
#include "dance/ui_click_circle.h"
#include "dance/ui_click_circle_area.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/particle_system.h"
#include "platform/pointer.h"
#include "platform/postprocess.h"
#include "platform/ui.h"
#include "screens/game_action_map.h"
#include "screens/ui_game.h"
#include "screens/ui_pause_overlay.h"
#include "tween/tween_alpha.h"
#include "tween/tween_post_process_volume_weight.h"
#include "tween/tween_scale.h"

namespace procession::detail {

// The pop of a widget restarted with ForceSetState(false) then In: from `from` back to its size.
inline TweenScale& Pop(SceneObject& o, float from, float seconds) {
  TweenScale& scale = o.AddComponent<TweenScale>();
  scale.valueOut = {from, from, 0};
  scale.valueIn = {1, 1, 0};
  scale.timeIn = seconds;
  scale.startState = true;
  return scale;
}

// A flash restarted with ForceSetState(false) then In: full at once, then fading to nothing.
inline TweenAlpha& Flash(SceneObject& o, float peak, float seconds) {
  TweenAlpha& alpha = o.AddComponent<TweenAlpha>();
  alpha.valueOut = peak;
  alpha.valueIn = 0;
  alpha.timeIn = seconds;
  return alpha;
}

// Shown and hidden through State: hidden until its widget shows it.
inline void ShowHide(SceneObject& o, float seconds) {
  o.AddComponent<CanvasGroup>();
  TweenScale& scale = o.AddComponent<TweenScale>();
  scale.valueOut = {0.6f, 0.6f, 0};
  scale.timeIn = scale.timeOut = seconds;
  scale.easeIn = Ease::OutBack;
  TweenAlpha& alpha = o.AddComponent<TweenAlpha>();
  alpha.startState = false;
  alpha.timeIn = alpha.timeOut = seconds;
}

// Presses the dance button of `side` through the game canvas's delegates, unless the pause holds.
inline void PressSide(DanceSheetData::PosType side) {
  UIGame* game = UIGame::instance.Get();
  if (!game || UIPauseOverlay::Holding()) return;
  if (side == DanceSheetData::PosType::L) {
    game->OnDanceButtonL();
  } else {
    game->OnDanceButtonR();
  }
}

// A click or a touch on a dance button presses it, as keys do.
class DanceButtonPress : public Component, public PointerHandler {
 public:
  DanceSheetData::PosType side = DanceSheetData::PosType::L;

  void OnPointerDown(const PointerEvent&) override { PressSide(side); }
};

// The run's actions from the keyboard and the gamepad: LEFT, RIGHT, and the tap area pressed at its
// centre while it is shown.
class RunKeys : public Component, public KeyHandler {
 public:
  Ref<UIClickCircleArea> tapArea;

  void OnKeyDown(int key) override {
    if (GameActionMap::Means(key, GameAction::Left)) PressSide(DanceSheetData::PosType::L);
    if (GameActionMap::Means(key, GameAction::Right)) PressSide(DanceSheetData::PosType::R);
    UIClickCircleArea* tap = tapArea.Get();
    if (!tap || !tap->IsActiveAndEnabled() || UIPauseOverlay::Holding() || !GameActionMap::Means(key, GameAction::Tap))
      return;
    PointerEvent press;
    if (const LayoutRect* rect = tap->Owner().GetComponent<LayoutRect>()) press.position = rect->AnchoredPosition();
    press.time = Time::RealNow();
    press.pressPosition = press.position;
    tap->OnPointerDown(press);
  }
};

// Makes `ring` the tap area's click circle: it fades and grows away from each tap, throwing sparks
// of `spark` colour.
inline void TapRing(SceneObject& ring, UIClickCircleArea& area, Color sparkColor) {
  ring.AddComponent<CanvasGroup>();
  TweenAlpha& fade = ring.AddComponent<TweenAlpha>();
  fade.valueOut = 1;
  fade.valueIn = 0;
  fade.timeIn = 0.45f;
  fade.startState = true;
  TweenScale& grow = ring.AddComponent<TweenScale>();
  grow.valueOut = {0.4f, 0.4f, 0};
  grow.valueIn = {1.3f, 1.3f, 0};
  grow.timeIn = 0.45f;
  grow.startState = true;
  ParticleSystem& spark = ring.AddComponent<ParticleSystem>();
  spark.startLifetime = {0.3f, 0.6f};
  spark.startSpeed = {200, 650};
  spark.startSize = {8, 18};
  spark.startColorMin = sparkColor;
  spark.startColorMax = {1, 1, 0.85f, 1};
  spark.gravity = {0, -1200, 0};
  spark.maxParticles = 220;
  UIClickCircle& circle = ring.AddComponent<UIClickCircle>();
  circle.tweenAlpha = &fade;
  circle.tweenScale = &grow;
  circle.spark = &spark;
  area.clickCircle = &circle;
}

// The chromatic pulse of every beat, handed to the driver: each beat jumps to `peak` and eases back
// to none.
inline void ChromaticPulse(Engine& e, FxManager& fx, float peak) {
  SceneObject& o = e.CreateObject("Chromatic Hit");
  PostProcessVolume& volume = o.AddComponent<PostProcessVolume>();
  volume.chromaticAberration = 1;
  volume.SetWeight(0);
  TweenPostProcessVolumeWeight& pulse = o.AddComponent<TweenPostProcessVolumeWeight>();
  pulse.valueOut = peak;
  pulse.valueIn = 0;
  pulse.timeIn = 0.3f;
  pulse.startState = true;
  fx.chromaticHit = &pulse;
}

}  // namespace procession::detail
