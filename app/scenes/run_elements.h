#pragma once
// Contents: the pieces of a dance run that the scenes with a run share: the tweens its widgets pop,
// flash and show with, the presses of the dance buttons from pointers and keys, the tap ring of the
// tap area, the chromatic pulse of every beat, the virtual camera of each shot, and the builders of the page's widgets
// (trails with their buttons, grade, combo, energy bar, tap area), each in the look its scene gives it.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/scenes/scene_elements.h"
#include "dance/dance_sheet_data.h"
#include "dance/fx_manager.h"
#include "dance/grade_config.h"
#include "dance/ui_click_circle.h"
#include "dance/ui_click_circle_area.h"
#include "dance/ui_combo.h"
#include "dance/ui_dance_button.h"
#include "dance/ui_dance_button_area.h"
#include "dance/ui_energe_bar.h"
#include "dance/ui_grade.h"
#include "dance/ui_rhythm_tip.h"
#include "dance/ui_tap_lesson.h"
#include "dance/ui_trail_beat.h"
#include "platform/canvas/color_gradient.h"
#include "platform/canvas/outline.h"
#include "platform/canvas/particle_system.h"
#include "platform/canvas/pointer.h"
#include "platform/canvas/postprocess.h"
#include "platform/canvas/ui.h"
#include "platform/canvas/value_curve.h"
#include "platform/canvas/vcam.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "screens/game_action_map.h"
#include "screens/ui_game.h"
#include "screens/ui_pause_overlay.h"
#include "services/haptic_type.h"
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

// The virtual camera of shot `name` at `at`, handed to the driver, which activates one shot at a time.
inline VirtualCamera& ShotCamera(Engine& e, FxManager& fx, const std::string& name, Vec3 at) {
  SceneObject& o = e.CreateObject("VCam " + name);
  o.SetLocalPosition(at);
  o.SetActive(false);
  VirtualCamera& camera = o.AddComponent<VirtualCamera>();
  fx.cameraInfos.push_back({&camera, name});
  return camera;
}

// --- The run page's widgets ---------------------------------------------------------------------
// Makes a label of the page: each scene has its own, which translates its terms or shows them as
// they stand.
using LabelMaker = TextLabel& (*)(Engine& e, SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                                  const std::string& text, float fontSize, bool bold, Color color);

// What a run page's widgets share: how its labels are made and their ink, the gold of its highlights,
// and the dark panel behind the dance buttons and the energy bar.
struct RunLook {
  LabelMaker text = nullptr;
  Color ink;
  Color gold;
  Color panel;
};

// The two trails with the dance buttons at their feet, and the markers coming down them.
struct TrailsLook {
  const char* beatTemplate = "";  // the markers' template, one a scene
  float trailTime = 1;
  float x = 0;    // the trails stand at -x and x
  float top = 0;  // markers start here and reach the buttons one trail height lower
  float height = 0;
  float width = 0;  // of a trail and of its markers
  float trailAlpha = 0;
  // A marker's tint and size on its way down, by the fraction of its travel.
  std::vector<GradientColorKey> beatColors;
  std::vector<GradientAlphaKey> beatAlphas;
  ValueCurve beatSize;
  float buttonSize = 0;
  float buttonFillSize = 0;
  Color buttonFill;
  Color caption;
  Color early;  // a button's placement tint before the centre of its window, gold at it,
  Color late;   // and this after it
};

// The markers' template: a circle that warms and grows on its way down, throwing sparks when hit.
inline void RegisterTrailBeat(Engine& e, const RunLook& run, const TrailsLook& look) {
  if (e.HasTemplate(look.beatTemplate)) return;
  e.RegisterTemplate(look.beatTemplate, [gold = run.gold, size = look.width, colors = look.beatColors,
                                         alphas = look.beatAlphas, sizeCurve = look.beatSize](SceneObject& root) {
    Engine& engine = root.GetEngine();
    LayoutRect& rect = root.AddComponent<LayoutRect>();
    rect.SetAnchors({0.5f, 1}, {0.5f, 1});  // the top of the trail
    rect.SetSizeDelta({size, size});
    root.AddComponent<CanvasGroup>();
    SceneObject& circleObject = engine.CreateObject("Circle", &root);
    LayoutRect& circle = circleObject.AddComponent<LayoutRect>();
    circle.SetSizeDelta({size, size});
    Image(circleObject, {1, 1, 1, 1}, UIImage::Shape::Circle);
    SceneObject& sparkObject = engine.CreateObject("Spark", &root);
    sparkObject.AddComponent<LayoutRect>().SetSizeDelta({0, 0});
    ParticleSystem& spark = sparkObject.AddComponent<ParticleSystem>();
    spark.startLifetime = {0.35f, 0.7f};
    spark.startSpeed = {300, 700};
    spark.startSize = {12, 26};
    spark.startColorMin = gold;
    spark.startColorMax = {1, 1, 0.85f, 1};
    spark.gravity = {0, -1400, 0};
    spark.shapeRadius = 30;
    spark.maxParticles = 16;
    UITrailBeat& beat = root.AddComponent<UITrailBeat>();
    beat.buttonRange = {0.85f, 1.15f};
    beat.circle = &circle;
    beat.spark = &spark;
    beat.gradient.SetKeys(colors, alphas);
    beat.sizeCurve = sizeCurve;
    TweenAlpha& fade = root.AddComponent<TweenAlpha>();
    fade.timeOut = 0.45f;
    TweenScale& pop = root.AddComponent<TweenScale>();
    pop.valueOut = {1, 1, 0};
    pop.valueIn = {1.5f, 1.5f, 0};
    pop.timeIn = 0.3f;
  });
}

inline UIDanceButton& DanceButton(Engine& e, SceneObject& parent, const char* name, float x,
                                  DanceSheetData::PosType side, const char* caption, const RunLook& run,
                                  const TrailsLook& look) {
  SceneObject& o = Element(e, parent, name, {x, look.top - look.height}, {look.buttonSize, look.buttonSize});
  Image(o, run.panel, UIImage::Shape::Circle);
  UIImage& fill = Image(Element(e, o, "Fill", {0, 0}, {look.buttonFillSize, look.buttonFillSize}), look.buttonFill,
                        UIImage::Shape::Circle);
  run.text(e, o, "Caption", {0, 0}, {200, 60}, caption, 40, true, look.caption);
  UIDanceButton& button = o.AddComponent<UIDanceButton>();
  button.fill = &fill;
  button.gradient.SetKeys({{look.early, 0.0f}, {run.gold, 0.5f}, {look.late, 1.0f}}, {});
  Pop(o, 1.15f, 0.2f);
  o.AddComponent<TweenAlpha>();
  o.AddComponent<DanceButtonPress>().side = side;
  return button;
}

// The trails and their buttons across the whole page; markers are made from the look's template.
inline UIDanceButtonArea& Trails(Engine& e, SceneObject& page, const RunLook& run, const TrailsLook& look) {
  RegisterTrailBeat(e, run, look);
  SceneObject& o = Element(e, page, "Dance Buttons", {0, 0}, Canvas::kReferenceSize);
  UIDanceButtonArea& area = o.AddComponent<UIDanceButtonArea>();
  area.trailTime = look.trailTime;
  area.trailBeatPrefab = e.LoadTemplate(look.beatTemplate);
  for (float side : {-1.f, 1.f}) {
    SceneObject& trail = Element(e, o, side < 0 ? "Trail L" : "Trail R", {side * look.x, look.top - look.height / 2},
                                 {look.width, look.height});
    Image(trail, {1, 1, 1, look.trailAlpha});
    (side < 0 ? area.trailL : area.trailR) = trail.GetComponent<LayoutRect>();
  }
  area.buttonL = &DanceButton(e, o, "Button L", -look.x, DanceSheetData::PosType::L, "LEFT", run, look);
  area.buttonR = &DanceButton(e, o, "Button R", look.x, DanceSheetData::PosType::R, "RIGHT", run, look);
  return area;
}

// The grade of each press: its word alone, gold for a grade and red for a miss, over a dark outline
// that keeps it readable on the sky and the trails without a box behind it.
inline UIGrade& Grade(Engine& e, SceneObject& page, std::shared_ptr<GradeConfig> table, const RunLook& run, Vec2 size,
                      float fontSize) {
  SceneObject& o = Element(e, page, "Grade", {0, 330}, size);
  ShowHide(o, 0.2f);
  UIGrade& grade = o.AddComponent<UIGrade>();
  grade.gradeConfig = std::move(table);
  grade.hitInk = run.gold;
  grade.missInk = {0.95f, 0.36f, 0.36f, 1};
  TextLabel& word = run.text(e, o, "Word", {0, 0}, size, "", fontSize, true, run.ink);
  OutlineEffect& outline = word.Owner().AddComponent<OutlineEffect>();
  outline.color = {0.07f, 0.05f, 0.11f, 0.85f};
  outline.SetWidth(fontSize / 18);
  Pop(word.Owner(), 1.6f, 0.25f);
  grade.textGrade = &word;
  return grade;
}

struct ComboLook {
  float y = 0;
  float glowY = 0;
  float glowSize = 0;
  Color glow;             // the glow's colour as built
  float glowOpacity = 0;  // and the opacity it grows in to: a glow behind the count, not a disc over it
};

// The combo count with its word, over a gold glow that grows in once the combo is long enough.
inline UICombo& Combo(Engine& e, SceneObject& page, const RunLook& run, const ComboLook& look) {
  SceneObject& o = Element(e, page, "Combo", {0, look.y}, {260, 260});
  ShowHide(o, 0.2f);
  UICombo& combo = o.AddComponent<UICombo>();
  combo.minDisplayCount = 2;
  combo.fillDisplayCount = 10;
  SceneObject& glow = Element(e, o, "Glow", {0, look.glowY}, {look.glowSize, look.glowSize});
  combo.fill = &Image(glow, look.glow, UIImage::Shape::Circle);
  TweenScale& glowScale = glow.AddComponent<TweenScale>();
  glowScale.valueOut = {0.2f, 0.2f, 0};
  glowScale.timeIn = 0.4f;
  glowScale.easeIn = Ease::OutBack;
  TweenAlpha& glowAlpha = glow.AddComponent<TweenAlpha>();
  glowAlpha.startState = false;
  glowAlpha.timeIn = 0.4f;
  glowAlpha.valueIn = look.glowOpacity;
  combo.textCount = &run.text(e, o, "Count", {0, 30}, {260, 150}, "0", 120, true, run.ink);
  Pop(combo.textCount->Owner(), 1.45f, 0.2f);
  combo.textCombo = &run.text(e, o, "Word", {0, -80}, {260, 60}, "COMBO", 40, true, run.gold);
  Pop(combo.textCombo->Owner(), 1.3f, 0.2f);
  return combo;
}

// The energy bar across the top of the page, captioned at `captionX` on its left: a slider whose
// fill is the energy the bearers dance with.
inline UIEnergeBar& EnergyBar(Engine& e, SceneObject& page, FxManager& fx, const RunLook& run, Vec2 position, Vec2 size,
                              float captionX) {
  SceneObject& o = Element(e, page, "Energy", position, size);
  Image(o, run.panel);
  SceneObject& fillObject = Element(e, o, "Fill", {0, 0}, size);
  LayoutRect& fill = *fillObject.GetComponent<LayoutRect>();
  fill.SetAnchors({0, 0}, {1, 1});  // the slider moves the right anchor to the energy's fraction
  fill.SetSizeDelta({0, 0});
  fill.SetAnchoredPosition({0, 0});
  Image(fillObject, {0.55f, 0.85f, 0.5f, 1});
  run.text(e, page, "Energy Caption", {captionX, position.y}, {240, 50}, "ENERGY", 34, true, run.ink);
  Slider& slider = o.AddComponent<Slider>();
  slider.fillRect = &fill;
  slider.SetRange(0, 1);
  UIEnergeBar& bar = o.AddComponent<UIEnergeBar>();
  bar.slider = &slider;
  if (fx.coffinTeam) bar.coffinTeam = fx.coffinTeam;
  return bar;
}

struct TapAreaLook {
  float y = 0;
  float height = 0;
  const char* hint = "";  // along its bottom edge, outlined
  Color hintColor;
  float hintSize = 32;        // its font size in canvas units
  const char* tip = nullptr;  // a rhythm tip over the ring that pulses as the page comes in; none when null
  Vec2 combo;                 // the tap combo, with its caption below it
  bool lesson = false;        // the first level's tap lesson (UITapLesson) over the area
};

// The tap area along the bottom of the page, over the procession: a tap anywhere shows a ring with
// sparks, and the tap combo counts the taps on the beat. It spans the screen: on a landscape
// screen the band, and the taps it takes, reach the edges, where a thumb on the bottom corners of a
// tablet lands; the hint stays in the middle.
inline UIClickCircleArea& TapArea(Engine& e, SceneObject& page, UIEnergeBar& energy, const RunLook& run,
                                  const TapAreaLook& look) {
  SceneObject& o = Element(e, page, "Tap Area", {0, look.y}, {kAcrossScreen, look.height});
  o.GetComponent<LayoutRect>()->beyondCanvas = true;
  Image(o, {1, 1, 1, 0.03f});
  TextLabel& hint = run.text(e, o, "Hint", {0, -look.height / 2 + look.hintSize}, {1040, look.hintSize * 1.5f},
                             look.hint, look.hintSize, true, look.hintColor);
  OutlineEffect& hintOutline = hint.Owner().AddComponent<OutlineEffect>();
  hintOutline.color = {0.07f, 0.05f, 0.11f, 0.9f};
  hintOutline.SetWidth(look.hintSize / 14);
  SceneObject* tip = nullptr;
  if (look.tip) {
    tip = &run.text(e, o, "Rhythm Tip", {0, 120}, {1040, 70}, look.tip, 38, true, run.gold).Owner();
    tip->AddComponent<UIRhythmTip>();
  }
  UIClickCircleArea& area = o.AddComponent<UIClickCircleArea>();
  if (look.lesson) {
    SceneObject& lessonObject = Element(e, o, "Tap Lesson", {0, 0}, {1080, look.height});
    UITapLesson& lesson = lessonObject.AddComponent<UITapLesson>();
    lesson.tapArea = &area;
    lesson.rhythmTip = tip;
    SceneObject& ring = Element(e, lessonObject, "Ring", {0, -10}, {170, 170});
    Image(ring, run.gold, UIImage::Shape::Circle);
    Image(Element(e, ring, "Hole", {0, 0}, {140, 140}), {0.1f, 0.08f, 0.16f, 0.75f}, UIImage::Shape::Circle);
    lesson.ring = &ring;
    // Its words are set by the lesson, with the tap key's name in them.
    TextLabel& words = run.text(e, lessonObject, "Words", {0, 150}, {1060, 60}, "", 34, true, run.gold);
    OutlineEffect& outline = words.Owner().AddComponent<OutlineEffect>();
    outline.color = {0.07f, 0.05f, 0.11f, 0.9f};
    outline.SetWidth(3);
    lesson.text = &words;
  }
  area.hapticType = HapticType::Light;
  area.energeBar = &energy;
  SceneObject& ring = Element(e, o, "Tap Circle", {0, 0}, {160, 160});
  Image(ring, {1, 1, 1, 0.85f}, UIImage::Shape::Circle);
  Image(Element(e, ring, "Hole", {0, 0}, {124, 124}), {0.12f, 0.1f, 0.2f, 0.6f}, UIImage::Shape::Circle);
  TapRing(ring, area, run.gold);
  area.comboCountText = &run.text(e, page, "Tap Combo", look.combo, {220, 110}, "0", 84, true, run.gold);
  run.text(e, page, "Tap Caption", {look.combo.x, look.combo.y - 70}, {220, 50}, "TAPS", 30, true, run.ink);
  return area;
}

}  // namespace procession::detail
