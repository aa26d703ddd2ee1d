#pragma once
// Contents: the building blocks the scene builders share: on the canvas, a UI element placed by its
// layout rectangle, an image filling an element and the hover and press feedback of a button's
// panel, a row mirrored for a right-to-left language, the sideways shake of an element refusing a press; in the world,
// a flat sprite and the camera that shows the canvas's frame; and the audio centre's sounds by name.
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "dance/comfort_options.h"
#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/io/localisation.h"
#include "screens/ui_button.h"
#include "sound/audio_center.h"
#include "sound/audio_data.h"

namespace procession::detail {

// The width, in canvas units, of a band meant to span the screen whatever its shape: the canvas is
// 1920 units high, so this reaches the edges of screens up to 4.5 times as wide as high.
inline constexpr float kAcrossScreen = 1920 * 4.5f;

// A child of `parent` with a layout rectangle of `size`, anchored at the parent's centre.
inline SceneObject& Element(Engine& e, SceneObject& parent, const std::string& name, Vec2 position, Vec2 size) {
  SceneObject& o = e.CreateObject(name, &parent);
  LayoutRect& rect = o.AddComponent<LayoutRect>();
  rect.SetSizeDelta(size);
  rect.SetAnchoredPosition(position);
  return o;
}

inline UIImage& Image(SceneObject& o, Color color, UIImage::Shape shape = UIImage::Shape::Rectangle) {
  UIImage& image = o.AddComponent<UIImage>();
  image.SetColor(color);
  image.shape = shape;
  return image;
}

// A button's hover brightens its panel by `hover` times and its press darkens it by `pressed` times
// until the pointer lifts, back to the hover shade while the pointer is still over it (a touch
// lifted leaves, so it goes back to rest); the panel's colour when this is called is its colour at
// rest.
inline void PressFeedback(UIButton& button, UIImage& panel, float hover, float pressed) {
  const Color base = panel.Color();
  const Color lit{base.r * hover, base.g * hover, base.b * hover, base.a};
  const Color dark{base.r * pressed, base.g * pressed, base.b * pressed, base.a};
  Ref<UIImage> image(&panel);
  auto over = std::make_shared<bool>(false);  // shared by the listeners, which live as long as the button
  button.PointerEnter.AddListener(image, [lit, over](UIImage& i) {
    *over = true;
    i.SetColor(lit);
  });
  button.PointerExit.AddListener(image, [base, over](UIImage& i) {
    *over = false;
    i.SetColor(base);
  });
  button.PointerDown.AddListener(image, [dark](UIImage& i) { i.SetColor(dark); });
  button.PointerUp.AddListener(image, [base, lit, over](UIImage& i) { i.SetColor(*over ? lit : base); });
}

// Whether the current language reads from right to left.
inline bool RightToLeft() {
  const Localisation& loc = Localisation::Current();
  return loc.IsRightToLeft(loc.Language());
}

// Mirrors a row whose order carries meaning (number, name, length; caption, bar, count): each child's
// place about the row's centre, and left- and right-aligned labels swap sides.
inline void MirrorRow(SceneObject& row) {
  for (const auto& child : row.Children()) {
    if (LayoutRect* rect = child->GetComponent<LayoutRect>()) {
      Vec2 at = rect->AnchoredPosition();
      at.x = -at.x;
      rect->SetAnchoredPosition(at);
    }
    if (TextLabel* label = child->GetComponent<TextLabel>()) {
      if (label->alignment == TextLabel::Alignment::Left) {
        label->alignment = TextLabel::Alignment::Right;
      } else if (label->alignment == TextLabel::Alignment::Right) {
        label->alignment = TextLabel::Alignment::Left;
      }
    }
  }
}

// Shakes its object sideways about where it stood when Start was called, `amplitude` canvas units
// at first, dying away over `seconds` of real time, `cycles` times; then puts it back exactly there.
// A Start while shaking starts over from the same place. With ReduceMotion on it stays put (and a
// shake under way stops there, back at its place).
class Shake : public Component {
 public:
  float amplitude = 24;
  float seconds = 0.4f;
  float cycles = 4;

  bool Shaking() const { return shaking_; }
  void Start() {
    if (!shaking_) rest_ = Owner().LocalPosition();
    shaking_ = true;
    timer_ = 0;
  }
  void Update() override {
    if (!shaking_) return;
    timer_ += Time::RealDelta();
    Vec3 at = rest_;
    if (timer_ >= seconds || ComfortOptions::ReduceMotion()) {
      shaking_ = false;
    } else {
      const float t = timer_ / seconds;
      at.x += amplitude * (1 - t) * std::sin(2 * std::numbers::pi_v<float> * cycles * t);
    }
    Owner().SetLocalPosition(at);
  }

 private:
  Vec3 rest_;
  float timer_ = 0;
  bool shaking_ = false;
};

// A sound definition of the audio centre by name; empty when it has none.
inline std::shared_ptr<AudioData> Sound(const char* name) {
  AudioCenter* center = AudioCenter::Instance();
  return center && center->audioDataCategory ? center->audioDataCategory->ByName(name) : nullptr;
}

// A sprite of the world at `at` on the z = 0 plane, under `parent`, or a root when it is null.
inline SpriteRenderer& Sprite(Engine& e, SceneObject* parent, const std::string& name, Vec2 at, Vec2 size, Color color,
                              int order, SpriteRenderer::Shape shape = SpriteRenderer::Shape::Rectangle) {
  SceneObject& o = e.CreateObject(name, parent);
  o.SetLocalPosition({at.x, at.y, 0});
  SpriteRenderer& s = o.AddComponent<SpriteRenderer>();
  s.size = size;
  s.SetColor(color);
  s.sortingOrder = order;
  s.shape = shape;
  return s;
}

// An orthographic camera in front of the z = 0 plane framing the canvas's reference size, one world
// unit to 100 canvas units.
inline Camera& CanvasCamera(Engine& e, const std::string& name) {
  SceneObject& o = e.CreateObject(name);
  o.SetLocalPosition({0, 0, -10});
  Camera& camera = o.AddComponent<Camera>();
  camera.orthographic = true;
  camera.orthographicSize = Canvas::kReferenceSize.y / 200;
  return camera;
}

}  // namespace procession::detail
