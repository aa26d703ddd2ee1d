/*
 * Builds one scene of four cells that run by themselves: timed bursts, a marker driven by a
 * gradient and a curve, a button under scripted input, and particles placed in the world. The
 * pointer cell goes the whole way round: `GhostPointer` posts events to the engine, and
 * `PointerProbe` shows what comes back through its pointer handlers. The components hold
 * references that `Build` fills in right after adding them. The motion comes from routines and
 * per-frame updates, so nothing has to be pressed.
 */
#include "app/scenes/platform_gallery.h"

#include <algorithm>
#include <string>

#include "app/scenes/scene_elements.h"
#include "platform/canvas/color_gradient.h"
#include "platform/canvas/particle_system.h"
#include "platform/canvas/pointer.h"
#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"
#include "platform/canvas/value_curve.h"
#include "platform/io/data_file.h"

namespace procession {
namespace {

constexpr Color kPanel{1, 1, 1, 0.07f};
constexpr Color kTrack{1, 1, 1, 0.15f};

// The marker's look, authored as data the way the game's templates carry it.
constexpr const char* kMarkerData = R"({
  "gradient": {"colorKeys": [{"time": 0, "color": "#4FA3FF"}, {"time": 0.8, "color": "#FFFFFF"},
                             {"time": 1, "color": "#FF8A3D"}],
               "alphaKeys": [{"time": 0, "alpha": 0.3}, {"time": 0.8, "alpha": 1}]},
  "sizeCurve": [[0, 0.3, 0, 0], {"time": 1, "value": 1.2, "inTangent": 1.5, "outTangent": -2}, [1.3, 0.6]]
})";

using detail::Element;
using detail::Image;

// The box is 1.6 times the font size high, which is 51.2 for size 32, enough for one line. Callers
// with longer or two-line text resize it afterwards.
TextLabel& Label(Engine& e, SceneObject& parent, const std::string& text, Vec2 position, float size) {
  TextLabel& label = Element(e, parent, "Label", position, {480, size * 1.6f}).AddComponent<TextLabel>();
  label.SetText(text);
  label.SetFontSize(size);
  label.SetColor({0.85f, 0.87f, 0.92f, 1});
  return label;
}

// Cells are 500 by 640 and `Build` centres them at x ±270 and y 400 or -300, which leaves gaps of
// 40 across and 60 down. The title at y 280 lies just inside the top edge at 320.
SceneObject& Cell(Engine& e, SceneObject& canvas, Vec2 position, const std::string& name) {
  SceneObject& cell = Element(e, canvas, name, position, {500, 640});
  Image(cell, kPanel);
  Label(e, cell, name, {0, 280}, 32);
  return cell;
}

// Bursts its particle system every `period` seconds.
class Burster : public Component {
 public:
  Ref<ParticleSystem> system;
  float period = 0.8f;
  int count = 40;

  void OnFirstFrame() override { StartRoutine("Burst", Burst()); }

 private:
  // The first burst comes at once, then one after each wait. The wait is also what hands control
  // back to the engine; without it the loop would never end its first frame.
  Routine Burst() {
    for (;;) {
      if (system) system->Emit(count);
      co_await WaitSeconds(period);
    }
  }
};

// A marker travelling down its trail and starting again: colour by the gradient and size by the
// curve at its trail percent, sparks once it reaches the percent 1.
class TravellingMarker : public Component {
 public:
  ColorGradient gradient;
  ValueCurve sizeCurve;
  Ref<LayoutRect> marker;
  Ref<UIImage> circle;
  Ref<ParticleSystem> sparks;
  float trailTime = 2;
  float trailHeight = 420;

  void Update() override {
    // Taken before the timer moves, so that this frame's crossing of 1 can be told from a later
    // frame that is already past it.
    const float before = timer_ / trailTime;
    timer_ += Owner().GetEngine().Delta();
    // The lap runs to percent 1.3, the time of the size curve's last key, so the marker shrinks to
    // 0.6 before it restarts. With a trail time of 2 a lap is 2.6 s.
    if (timer_ > trailTime * 1.3f) timer_ = 0;
    const float percent = timer_ / trailTime;
    // True on a single frame of a lap: going from 1.99 s to 2.01 s takes the percent from 0.995 to
    // 1.005 and emits, while the next frame starts above 1.
    if (before < 1 && percent >= 1 && sparks) sparks->Emit(24);
    if (!marker || !circle) return;
    // Only the position is clamped: past percent 1 the marker rests at the bottom, -210 for a
    // height of 420, while colour and size still follow the unclamped percent.
    marker->SetAnchoredPosition({0, trailHeight / 2 - std::min(percent, 1.f) * trailHeight});
    circle->SetColor(gradient.Evaluate(percent));
    const float s = sizeCurve.Evaluate(percent);
    circle->Owner().SetLocalScale({s, s, 1});
  }

 private:
  float timer_ = 0;
};

// A button that shows what the input router tells it.
class PointerProbe : public Component, public PointerHandler {
 public:
  Ref<UIImage> face;
  Ref<TextLabel> status;
  Ref<LayoutRect> pressMark;

  void OnPointerEnter(const PointerEvent&) override { Show({0.45f, 0.6f, 0.95f, 1}, "over"); }
  void OnPointerExit(const PointerEvent&) override { Show({0.3f, 0.35f, 0.5f, 1}, "left"); }
  void OnPointerDown(const PointerEvent& e) override {
    Show({0.95f, 0.75f, 0.3f, 1}, "pressed");
    Vec2 local;
    // The mark is a child of the button, so the press has to be turned into the button's own
    // coordinates first. If the conversion fails, the mark stays where it was.
    if (pressMark && ScreenPointToLocalPointInRectangle(*GetComponent<LayoutRect>(), e.position, nullptr, local))
      pressMark->SetAnchoredPosition(local);
  }
  void OnPointerUp(const PointerEvent&) override { Show({0.45f, 0.6f, 0.95f, 1}, "released"); }
  void OnPointerClick(const PointerEvent& e) override {
    ++clicks_;
    lastCount_ = e.clickCount;
    // Passes the face's present colour back in, so a click changes the text alone.
    Show(face ? face->Color() : Color{}, "clicked");
  }

 private:
  // Both counts are written with every event, so the last click's count stays readable while the
  // pointer moves on.
  void Show(Color color, const char* what) {
    if (face) face->SetColor(color);
    if (status)
      status->SetText(std::string(what) + "\nclicks " + std::to_string(clicks_) + ", click count " +
                      std::to_string(lastCount_));
  }
  int clicks_ = 0;
  int lastCount_ = 0;
};

// A scripted pointer: moves onto the button, double-clicks it, presses once more, and leaves,
// posting timestamped input as the window would. Its dot shows where it is.
class GhostPointer : public Component {
 public:
  Ref<LayoutRect> dot;
  Vec2 target;

  void OnFirstFrame() override { StartRoutine("Script", Script()); }

 private:
  // `at` is used both for the dot and for the event, so the dot must be a direct child of the
  // canvas for the two to agree.
  void Post(InputEvent::Kind kind, Vec2 at) {
    if (dot) dot->SetAnchoredPosition(at);
    InputEvent e;
    e.kind = kind;
    e.position = at;
    // Moves carry id 0 and presses and releases id 1, so a release always matches its press.
    e.pointerId = kind == InputEvent::Kind::PointerMove ? 0 : 1;
    Engine& engine = Owner().GetEngine();
    e.time = engine.RealNow();
    engine.PostInput(e);
  }
  Routine Script() {
    // Outside the button: its half size is 150 by 80, and this point is 170 to the left and 160
    // below its centre. Each round therefore begins by leaving the button and then entering it
    // again.
    const Vec2 away = target + Vec2{-170, -160};
    for (;;) {
      Post(InputEvent::Kind::PointerMove, away);
      co_await WaitSeconds(0.6f);
      Post(InputEvent::Kind::PointerMove, target + Vec2{-40, -20});
      co_await WaitSeconds(0.4f);
      // The second press follows the first by 0.25 s at the same spot, to be counted as a double
      // click. The later press comes 0.65 s after the last release and at another spot, which also
      // moves the press mark. A whole round takes 3 s.
      for (int i = 0; i < 2; ++i) {
        Post(InputEvent::Kind::PointerDown, target + Vec2{-40, -20});
        co_await WaitSeconds(0.1f);
        Post(InputEvent::Kind::PointerUp, target + Vec2{-40, -20});
        co_await WaitSeconds(0.15f);
      }
      co_await WaitSeconds(0.5f);
      Post(InputEvent::Kind::PointerDown, target + Vec2{60, 30});
      co_await WaitSeconds(0.5f);
      Post(InputEvent::Kind::PointerUp, target + Vec2{60, 30});
      co_await WaitSeconds(0.5f);
    }
  }
};

void Build(Engine& e) {
  detail::CanvasCamera(e, "Camera");

  SceneObject& canvas = e.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<LayoutRect>();
  canvas.AddComponent<InputRouter>();
  TextLabel& heading = Label(e, canvas, "Platform gallery", {0, 860}, 64);
  heading.bold = true;
  heading.Owner().GetComponent<LayoutRect>()->SetSizeDelta({1000, 110});

  {
    SceneObject& cell = Cell(e, canvas, {-270, 400}, "Particles");
    SceneObject& source = Element(e, cell, "Burst", {0, 40}, {10, 10});
    auto& sparks = source.AddComponent<ParticleSystem>();
    sparks.startSpeed = {150, 420};
    sparks.startSize = {10, 22};
    sparks.startLifetime = {0.5f, 1.1f};
    sparks.startColorMin = {1, 0.85f, 0.3f, 1};
    sparks.startColorMax = {1, 0.35f, 0.15f, 1};
    sparks.gravity = {0, -600, 0};
    // With the default period of 0.8 s and lifetimes up to 1.1 s, the last sparks of one burst are
    // still alive when the next begins.
    source.AddComponent<Burster>().system = &sparks;
  }
  {
    SceneObject& cell = Cell(e, canvas, {270, 400}, "Gradient and curve");
    Image(Element(e, cell, "Trail", {0, -20}, {16, 440}), kTrack);
    Image(Element(e, cell, "Button", {0, -230}, {110, 110}), {1, 1, 1, 0.2f}, UIImage::Shape::Circle);
    SceneObject& marker = Element(e, cell, "Marker", {0, 190}, {10, 10});
    // A child of its own, so that scaling the circle leaves the marker's position alone.
    SceneObject& circle = Element(e, marker, "Circle", {0, 0}, {90, 90});
    UIImage& image = Image(circle, {1, 1, 1, 1}, UIImage::Shape::Circle);
    auto& sparks = Element(e, cell, "Sparks", {0, -230}, {10, 10}).AddComponent<ParticleSystem>();
    sparks.startSpeed = {200, 380};
    sparks.startSize = {8, 14};
    sparks.startLifetime = {0.3f, 0.6f};
    sparks.startColorMin = {1, 0.9f, 0.6f, 1};
    sparks.startColorMax = {1, 0.6f, 0.2f, 1};
    auto& travel = cell.AddComponent<TravellingMarker>();
    DataValue data;
    std::string error;
    // Stops at the first step that fails, so `error` holds that step's message. The cell is built
    // either way. The results of `Find` are used unchecked, so `kMarkerData` must keep both the
    // `gradient` and `sizeCurve` keys.
    if (!ParseDataText(kMarkerData, "platform-gallery marker", data, error) ||
        !ReadColorGradient(*data.Find("gradient"), "platform-gallery marker", "gradient", travel.gradient, error) ||
        !ReadValueCurve(*data.Find("sizeCurve"), "platform-gallery marker", "sizeCurve", travel.sizeCurve, error))
      Log::Error(error);
    travel.marker = marker.GetComponent<LayoutRect>();
    travel.circle = &image;
    travel.sparks = &sparks;
  }
  {
    const Vec2 cellAt{-270, -300};
    SceneObject& cell = Cell(e, canvas, cellAt, "Pointer events");
    SceneObject& button = Element(e, cell, "Button", {0, 20}, {300, 160});
    auto& probe = button.AddComponent<PointerProbe>();
    probe.face = &Image(button, {0.3f, 0.35f, 0.5f, 1});
    SceneObject& mark = Element(e, button, "Press", {0, 0}, {16, 16});
    Image(mark, {1, 1, 1, 0.9f}, UIImage::Shape::Circle);
    probe.pressMark = mark.GetComponent<LayoutRect>();
    TextLabel& status = Label(e, cell, "waiting", {0, -180}, 28);
    status.Owner().GetComponent<LayoutRect>()->SetSizeDelta({480, 100});
    probe.status = &status;
    // Made last and on the canvas rather than in the cell, so it is drawn over the button and its
    // position is in canvas coordinates.
    SceneObject& ghost = Element(e, canvas, "Ghost pointer", cellAt, {26, 26});
    Image(ghost, {1, 1, 1, 1}, UIImage::Shape::Circle);
    auto& script = ghost.AddComponent<GhostPointer>();
    script.dot = ghost.GetComponent<LayoutRect>();
    // The button's centre on the canvas: the cell's place plus the button's offset in it, {-270,
    // -280}. Moving the button means changing this offset too.
    script.target = cellAt + Vec2{0, 20};
  }
  {
    SceneObject& cell = Cell(e, canvas, {270, -300}, "Particles in the world");
    (void)cell;
    // Has no canvas above it, so speeds, sizes and gravity are in world units, about a hundredth
    // of the figures in the canvas cells. The cell itself is only a frame, and the position here
    // has to be kept in line with it by hand.
    SceneObject& source = e.CreateObject("World sparks");
    source.SetLocalPosition({2.7f, -2.8f, 0});
    auto& sparks = source.AddComponent<ParticleSystem>();
    sparks.shape = ParticleSystem::Shape::Sphere;
    sparks.startSpeed = {0.6f, 1.8f};
    sparks.startSize = {0.08f, 0.2f};
    sparks.startLifetime = {1, 1.6f};
    sparks.startColorMin = {0.5f, 0.8f, 1, 1};
    sparks.startColorMax = {0.9f, 0.5f, 1, 1};
    sparks.gravity = {0, -1.5f, 0};
    // A steady stream instead of bursts: with lifetimes of 1 to 1.6 s, between 60 and 96 particles
    // are alive once it has settled.
    sparks.emissionRate = 60;
    sparks.playOnEnable = true;
  }
}

}  // namespace

void RegisterPlatformGallery(Engine& engine) { engine.RegisterScene("platform-gallery", Build); }

}  // namespace procession
