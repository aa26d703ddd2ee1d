#include <cmath>
#include <string>

#include "app/scenes/main_scene/main_scene_parts.h"
#include "app/scenes/run_elements.h"
#include "app/scenes/scene_elements.h"
#include "dance/ui_click_circle_area.h"
#include "dance/ui_energe_bar.h"
#include "dance/ui_life_counter.h"
#include "platform/canvas/value_curve.h"
#include "tween/tween_scale.h"

namespace procession::main_scene {
namespace {

using detail::Element;
using detail::Image;

// The energy bar's thirds shown as lives: a life goes with each third drained, and comes back with
// the energy. Written only on a change, so the icon pulses once per life lost.
class EnergyLives : public Component {
 public:
  static constexpr int kLives = 3;
  Ref<UIEnergeBar> bar;
  Ref<UILifeCounter> counter;

  void Update() override {
    if (!bar || !counter) return;
    const int lives = static_cast<int>(std::ceil(bar->Energe() * kLives - 1e-4f));
    if (lives != counter->Count()) counter->SetCount(lives);
  }
};

constexpr detail::RunLook kRun{.text = Text, .ink = kInk, .gold = kGold, .panel = {0.12f, 0.1f, 0.18f, 1}};

// Across the top: the energy bar, and its thirds counted as lives beside it; the row reads from the
// right in a right-to-left language (the bar still fills from the left).
UIEnergeBar& EnergyBar(Engine& e, SceneObject& page, FxManager& fx) {
  const float side = detail::RightToLeft() ? -1.f : 1.f;
  UIEnergeBar& bar = detail::EnergyBar(e, page, fx, kRun, {20 * side, 800}, {600, 40}, -400 * side);
  SceneObject& lives = Element(e, page, "Lives", {450 * side, 800}, {120, 60});
  SceneObject& icon = Element(e, lives, "Icon", {-28, 0}, {46, 46});
  Image(icon, {0.9f, 0.3f, 0.35f, 1}, UIImage::Shape::Circle);
  TweenScale& pulse = detail::Pop(icon, 1.7f, 0.4f);
  UILifeCounter& counter = lives.AddComponent<UILifeCounter>();
  counter.icon = &pulse;
  counter.text = &Text(e, lives, "Count", {28, 0}, {60, 60}, "", 44, true);
  EnergyLives& link = lives.AddComponent<EnergyLives>();
  link.bar = &bar;
  link.counter = &counter;
  if (side < 0) detail::MirrorRow(lives);
  return bar;
}

}  // namespace

// The run's page: trails and buttons, grade, combo, energy bar with its lives, rhythm tip and tap area.
// Keys and the gamepad press the buttons and the tap area from the canvas.
UIClickCircleArea& BuildGamePage(Engine& e, SceneObject& canvas, UIGame& ui, FxManager& fx,
                                 std::shared_ptr<GradeConfig> grades) {
  UIPage& page = Page(e, canvas, "Page Game", "F");
  SceneObject& o = page.Owner();
  // Built before the trails, so the count and its halo, and the grade word, are drawn under them and
  // every marker passing the middle stays in sight.
  ui.combo = &detail::Combo(
      e, o, kRun,
      {.y = 80, .glowY = 20, .glowSize = 240, .glow = {kGold.r, kGold.g, kGold.b, 0.35f}, .glowOpacity = 0.35f});
  // Its longest word, "PERFECT", fits between the trails (their inner edges stand 130 units either
  // side of the middle); the rectangle is wider only so that no word wraps.
  ui.grade = &detail::Grade(e, o, std::move(grades), kRun, {440, 140}, 50);
  ui.areaDanceButton = &detail::Trails(
      e, o, kRun,
      {.beatTemplate = "SC Main Trail Beat",
       .trailTime = 1.6f,
       .x = 200,
       .top = 700,
       .height = 1050,
       .width = 140,
       .trailAlpha = 0.07f,
       // Pale violet and small far up the trail, warming to gold and full size at the button.
       .beatColors = {{{0.6f, 0.5f, 1.0f, 1}, 0.0f}, {{0.85f, 0.8f, 1.0f, 1}, 0.6f}, {kGold, 1.0f}},
       .beatAlphas = {{0.5f, 0.0f}, {1, 0.6f}},
       // Past its window a missed marker shrinks away below the button.
       .beatSize = ValueCurve({{0, 0.35f, 0, 0.5f}, {1, 1, 0.8f, 0.2f}, {1.15f, 1.05f, 0, 0}, {1.7f, 0, 0, 0}}),
       .buttonSize = 210,
       .buttonFillSize = 170,
       .buttonFill = {0.4f, 0.36f, 0.5f, 1},
       .caption = {0.1f, 0.08f, 0.14f, 1},
       .early = {0.55f, 0.6f, 1, 1},
       .late = {1, 0.4f, 0.35f, 1}});
  UIClickCircleArea& tap = detail::TapArea(e, o, EnergyBar(e, o, fx), kRun,
                                           {.y = -740,
                                            .height = 440,
                                            .hint = "Tap here on the beat",
                                            .hintColor = {0.97f, 0.95f, 0.9f, 0.95f},
                                            .hintSize = 46,
                                            .tip = "Tap on the beat to keep them dancing",
                                            .combo = {-400, -470},
                                            .lesson = true});
  canvas.AddComponent<detail::RunKeys>().tapArea = &tap;
  ui.pageGame = &page;
  return tap;
}

}  // namespace procession::main_scene
