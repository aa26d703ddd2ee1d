#include <cmath>
#include <string>

#include "app/scenes/main_scene/main_scene_parts.h"
#include "app/scenes/run_elements.h"
#include "app/scenes/scene_elements.h"
#include "dance/ui_click_circle_area.h"
#include "dance/ui_combo.h"
#include "dance/ui_dance_button.h"
#include "dance/ui_dance_button_area.h"
#include "dance/ui_energe_bar.h"
#include "dance/ui_grade.h"
#include "dance/ui_life_counter.h"
#include "dance/ui_rhythm_tip.h"
#include "dance/ui_trail_beat.h"
#include "platform/color_gradient.h"
#include "platform/particle_system.h"
#include "platform/value_curve.h"
#include "services/haptic_type.h"
#include "tween/tween_alpha.h"
#include "tween/tween_scale.h"

namespace procession::main_scene {
namespace {

using detail::DanceButtonPress;
using detail::Element;
using detail::Flash;
using detail::Image;
using detail::Pop;
using detail::ShowHide;
using PosType = DanceSheetData::PosType;

constexpr const char* kTrailBeatTemplate = "SC Main Trail Beat";
constexpr float kTrailTime = 1.6f;
constexpr Vec2 kButtonWindow{0.85f, 1.15f};
constexpr float kTrailHeight = 1050;
constexpr float kTrailX = 200;
constexpr float kTrailTop = 700;  // markers start here and reach the buttons one trail height lower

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

void RegisterTrailBeat(Engine& e) {
  if (e.HasTemplate(kTrailBeatTemplate)) return;
  e.RegisterTemplate(kTrailBeatTemplate, [](SceneObject& root) {
    Engine& engine = root.GetEngine();
    LayoutRect& rect = root.AddComponent<LayoutRect>();
    rect.SetAnchors({0.5f, 1}, {0.5f, 1});  // the top of the trail
    rect.SetSizeDelta({140, 140});
    root.AddComponent<CanvasGroup>();
    SceneObject& circleObject = engine.CreateObject("Circle", &root);
    LayoutRect& circle = circleObject.AddComponent<LayoutRect>();
    circle.SetSizeDelta({140, 140});
    Image(circleObject, {1, 1, 1, 1}, UIImage::Shape::Circle);
    SceneObject& sparkObject = engine.CreateObject("Spark", &root);
    sparkObject.AddComponent<LayoutRect>().SetSizeDelta({0, 0});
    ParticleSystem& spark = sparkObject.AddComponent<ParticleSystem>();
    spark.startLifetime = {0.35f, 0.7f};
    spark.startSpeed = {300, 700};
    spark.startSize = {12, 26};
    spark.startColorMin = kGold;
    spark.startColorMax = {1, 1, 0.85f, 1};
    spark.gravity = {0, -1400, 0};
    spark.shapeRadius = 30;
    spark.maxParticles = 16;
    UITrailBeat& beat = root.AddComponent<UITrailBeat>();
    beat.buttonRange = kButtonWindow;
    beat.circle = &circle;
    beat.spark = &spark;
    // Pale violet and small far up the trail, warming to gold and full size at the button.
    beat.gradient.SetKeys({{{0.6f, 0.5f, 1.0f, 1}, 0.0f}, {{0.85f, 0.8f, 1.0f, 1}, 0.6f}, {kGold, 1.0f}},
                          {{0.5f, 0.0f}, {1, 0.6f}});
    // Past its window a missed marker shrinks away below the button.
    beat.sizeCurve = ValueCurve({{0, 0.35f, 0, 0.5f}, {1, 1, 0.8f, 0.2f}, {1.15f, 1.05f, 0, 0}, {1.7f, 0, 0, 0}});
    TweenAlpha& fade = root.AddComponent<TweenAlpha>();
    fade.timeOut = 0.45f;
    TweenScale& pop = root.AddComponent<TweenScale>();
    pop.valueOut = {1, 1, 0};
    pop.valueIn = {1.5f, 1.5f, 0};
    pop.timeIn = 0.3f;
  });
}

UIDanceButton& DanceButton(Engine& e, SceneObject& parent, const char* name, float x, PosType side, const char* term) {
  SceneObject& o = Element(e, parent, name, {x, kTrailTop - kTrailHeight}, {210, 210});
  Image(o, {0.12f, 0.1f, 0.18f, 1}, UIImage::Shape::Circle);
  UIImage& fill = Image(Element(e, o, "Fill", {0, 0}, {170, 170}), {0.4f, 0.36f, 0.5f, 1}, UIImage::Shape::Circle);
  Text(e, o, "Caption", {0, 0}, {200, 60}, term, 40, true, {0.1f, 0.08f, 0.14f, 1});
  UIDanceButton& button = o.AddComponent<UIDanceButton>();
  button.fill = &fill;
  button.gradient.SetKeys({{{0.55f, 0.6f, 1, 1}, 0.0f}, {kGold, 0.5f}, {{1, 0.4f, 0.35f, 1}, 1.0f}}, {});
  Pop(o, 1.15f, 0.2f);
  o.AddComponent<TweenAlpha>();
  o.AddComponent<DanceButtonPress>().side = side;
  return button;
}

UIDanceButtonArea& Trails(Engine& e, SceneObject& page) {
  RegisterTrailBeat(e);
  SceneObject& o = Element(e, page, "Dance Buttons", {0, 0}, Canvas::kReferenceSize);
  UIDanceButtonArea& area = o.AddComponent<UIDanceButtonArea>();
  area.trailTime = kTrailTime;
  area.trailBeatPrefab = e.LoadTemplate(kTrailBeatTemplate);
  for (float side : {-1.f, 1.f}) {
    SceneObject& trail = Element(e, o, side < 0 ? "Trail L" : "Trail R", {side * kTrailX, kTrailTop - kTrailHeight / 2},
                                 {140, kTrailHeight});
    Image(trail, {1, 1, 1, 0.07f});
    (side < 0 ? area.trailL : area.trailR) = trail.GetComponent<LayoutRect>();
  }
  area.buttonL = &DanceButton(e, o, "Button L", -kTrailX, PosType::L, "LEFT");
  area.buttonR = &DanceButton(e, o, "Button R", kTrailX, PosType::R, "RIGHT");
  return area;
}

UIGrade& Grade(Engine& e, SceneObject& page, std::shared_ptr<GradeConfig> table) {
  SceneObject& o = Element(e, page, "Grade", {0, 330}, {500, 140});
  ShowHide(o, 0.2f);
  UIGrade& grade = o.AddComponent<UIGrade>();
  grade.gradeConfig = std::move(table);
  SceneObject& fill = Element(e, o, "Fill", {0, 0}, {500, 140});
  Image(fill, kGold);
  Pop(fill, 1.25f, 0.35f);
  grade.fill = &Flash(fill, 0.55f, 0.45f);
  SceneObject& miss = Element(e, o, "Fill Miss", {0, 0}, {500, 140});
  Image(miss, {0.85f, 0.2f, 0.25f, 1});
  Pop(miss, 1.25f, 0.35f);
  grade.fillMiss = &Flash(miss, 0.6f, 0.45f);
  TextLabel& word = Text(e, o, "Word", {0, 0}, {500, 140}, "", 92, true);
  Pop(word.Owner(), 1.6f, 0.25f);
  grade.textGrade = &word;
  return grade;
}

UICombo& Combo(Engine& e, SceneObject& page) {
  SceneObject& o = Element(e, page, "Combo", {0, 80}, {260, 260});
  ShowHide(o, 0.2f);
  UICombo& combo = o.AddComponent<UICombo>();
  combo.minDisplayCount = 2;
  combo.fillDisplayCount = 10;
  SceneObject& glow = Element(e, o, "Glow", {0, 20}, {240, 240});
  combo.fill = &Image(glow, {kGold.r, kGold.g, kGold.b, 0.35f}, UIImage::Shape::Circle);
  TweenScale& glowScale = glow.AddComponent<TweenScale>();
  glowScale.valueOut = {0.2f, 0.2f, 0};
  glowScale.timeIn = 0.4f;
  glowScale.easeIn = Ease::OutBack;
  TweenAlpha& glowAlpha = glow.AddComponent<TweenAlpha>();
  glowAlpha.startState = false;
  glowAlpha.timeIn = 0.4f;
  glowAlpha.valueIn = 0.35f;  // a soft halo: the gold word below the count must stay readable on it
  combo.textCount = &Text(e, o, "Count", {0, 30}, {260, 150}, "0", 120, true);
  Pop(combo.textCount->Owner(), 1.45f, 0.2f);
  combo.textCombo = &Text(e, o, "Word", {0, -80}, {260, 60}, "COMBO", 40, true, kGold);
  Pop(combo.textCombo->Owner(), 1.3f, 0.2f);
  return combo;
}

// Across the top: a slider whose fill is the energy the bearers dance with.
UIEnergeBar& EnergyBar(Engine& e, SceneObject& page, FxManager& fx) {
  SceneObject& o = Element(e, page, "Energy", {20, 800}, {600, 40});
  Image(o, {0.12f, 0.1f, 0.18f, 1});
  SceneObject& fillObject = Element(e, o, "Fill", {0, 0}, {600, 40});
  LayoutRect& fill = *fillObject.GetComponent<LayoutRect>();
  fill.SetAnchors({0, 0}, {1, 1});  // the slider moves the right anchor to the energy's fraction
  fill.SetSizeDelta({0, 0});
  fill.SetAnchoredPosition({0, 0});
  Image(fillObject, {0.55f, 0.85f, 0.5f, 1});
  Text(e, page, "Energy Caption", {-400, 800}, {240, 50}, "ENERGY", 34, true);
  Slider& slider = o.AddComponent<Slider>();
  slider.fillRect = &fill;
  slider.SetRange(0, 1);
  UIEnergeBar& bar = o.AddComponent<UIEnergeBar>();
  bar.slider = &slider;
  if (fx.coffinTeam) bar.coffinTeam = fx.coffinTeam;

  SceneObject& lives = Element(e, page, "Lives", {450, 800}, {120, 60});
  SceneObject& icon = Element(e, lives, "Icon", {-28, 0}, {46, 46});
  Image(icon, {0.9f, 0.3f, 0.35f, 1}, UIImage::Shape::Circle);
  TweenScale& pulse = icon.AddComponent<TweenScale>();
  pulse.valueOut = {1.7f, 1.7f, 0};
  pulse.valueIn = {1, 1, 0};
  pulse.timeIn = 0.4f;
  pulse.startState = true;
  UILifeCounter& counter = lives.AddComponent<UILifeCounter>();
  counter.icon = &pulse;
  counter.text = &Text(e, lives, "Count", {28, 0}, {60, 60}, "", 44, true);
  EnergyLives& link = lives.AddComponent<EnergyLives>();
  link.bar = &bar;
  link.counter = &counter;
  return bar;
}

// Along the bottom, over the procession: a tap shows a ring with sparks; the tap combo beside it.
UIClickCircleArea& TapArea(Engine& e, SceneObject& page, UIEnergeBar& energy) {
  SceneObject& o = Element(e, page, "Tap Area", {0, -740}, {1080, 440});
  Image(o, {1, 1, 1, 0.03f});
  Text(e, o, "Hint", {0, -185}, {1000, 50}, "Tap here on the beat", 32, false, {0.95f, 0.93f, 0.88f, 0.55f});
  // Pulses a few times each time the page comes in, then hides.
  Text(e, o, "Rhythm Tip", {0, 120}, {1040, 70}, "Tap on the beat to keep them dancing", 38, true, kGold)
      .Owner()
      .AddComponent<UIRhythmTip>();
  UIClickCircleArea& area = o.AddComponent<UIClickCircleArea>();
  area.hapticType = HapticType::Light;
  area.energeBar = &energy;
  SceneObject& ring = Element(e, o, "Tap Circle", {0, 0}, {160, 160});
  Image(ring, {1, 1, 1, 0.85f}, UIImage::Shape::Circle);
  Image(Element(e, ring, "Hole", {0, 0}, {124, 124}), {0.12f, 0.1f, 0.2f, 0.6f}, UIImage::Shape::Circle);
  detail::TapRing(ring, area, kGold);
  area.comboCountText = &Text(e, page, "Tap Combo", {-400, -470}, {220, 110}, "0", 84, true, kGold);
  Text(e, page, "Tap Caption", {-400, -540}, {220, 50}, "TAPS", 30, true);
  return area;
}

}  // namespace

// The run's page: trails and buttons, grade, combo, energy bar with its lives, rhythm tip and tap area.
// Keys and the gamepad press the buttons and the tap area from the canvas.
void BuildGamePage(Engine& e, SceneObject& canvas, UIGame& ui, FxManager& fx, std::shared_ptr<GradeConfig> grades) {
  UIPage& page = Page(e, canvas, "Page Game", "F");
  SceneObject& o = page.Owner();
  ui.areaDanceButton = &Trails(e, o);
  ui.grade = &Grade(e, o, std::move(grades));
  ui.combo = &Combo(e, o);
  UIClickCircleArea& tap = TapArea(e, o, EnergyBar(e, o, fx));
  canvas.AddComponent<detail::RunKeys>().tapArea = &tap;
  ui.pageGame = &page;
}

}  // namespace procession::main_scene
