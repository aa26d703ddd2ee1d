#pragma once
// The UI layer: a canvas of a fixed reference size, layout rectangles placed by anchors and pivots,
// text labels, images, canvas groups and sliders. Every property is a plain value: a write takes
// effect at once and the renderer draws whatever the components hold when it draws.
//
// Canvas units: the canvas spans its reference size (1080 x 1920, portrait), y grows upwards, and
// the origin is the canvas centre. The renderer scales the canvas to fit its output.
#include <cstdint>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace procession {

class LayoutRect;

// The root of a UI tree. The canvas's own layout rectangle is the whole canvas.
class Canvas : public Component {
 public:
  enum class RenderMode { Overlay = 0, CameraSpace = 1, WorldSpace = 2 };
  static constexpr Vec2 kReferenceSize{1080, 1920};

  Vec2 referenceSize = kReferenceSize;
  int sortingOrder = 0;  // canvases draw in this order, ties in scene order

  RenderMode Mode() const { return mode_; }
  void SetMode(RenderMode mode) { mode_ = mode; }

  // Moves on whenever any canvas starts or stops taking part in a scene (added, removed, enabled,
  // disabled, activated, deactivated), so that a cached list of canvases knows when to refresh.
  static uint64_t Generation();

  void OnEnable() override;
  void OnDisable() override;

 private:
  RenderMode mode_ = RenderMode::Overlay;
};

// The rectangle of a UI element inside its parent's rectangle. The anchors are fractions of the
// parent's rectangle; the pivot is a fraction of this rectangle. The anchored position is the
// pivot's offset from the anchor reference point (the anchors' rectangle at the pivot's fraction);
// it is kept in the scene object's local position, so the two never disagree:
//   local position (x, y) = anchor reference point + anchored position.
// A rectangle whose parent has none takes a parent of zero size at the parent's origin; a canvas's
// rectangle is always its reference size.
class LayoutRect : public Component {
 public:
  // Drawn, with its children, over the whole output rather than cut at the canvas's area: on a
  // screen of another shape a band this wide reaches the screen's edges over the world beside the
  // canvas. Pointer hits never were cut at the canvas's area.
  bool beyondCanvas = false;

  Vec2 AnchoredPosition() const;
  void SetAnchoredPosition(Vec2 position);
  // The scene object's local position (z included).
  Vec3 LocalPosition() const;
  void SetLocalPosition(Vec3 position);

  // Anchor and pivot writes keep the anchored position, as an author expects.
  Vec2 AnchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vec2 anchor);
  Vec2 AnchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vec2 anchor);
  void SetAnchors(Vec2 min, Vec2 max);
  Vec2 Pivot() const { return pivot_; }
  void SetPivot(Vec2 pivot);

  // Size beyond the anchors' span: with both anchors at one point it is the rectangle's size.
  Vec2 SizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vec2 delta) { sizeDelta_ = delta; }
  // The rectangle's size: the anchors' span of the parent's size plus the size delta.
  Vec2 Size() const;
  void SetSize(Vec2 size);  // adjusts the size delta under the current anchors

  // The rectangle in its own local space: from -pivot * size to (1 - pivot) * size.
  Vec2 RectMin() const;
  Vec2 RectMax() const;

  LayoutRect* ParentRect() const;

 private:
  Vec2 AnchorReference() const;

  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 sizeDelta_{100, 100};
};

class TextLabel : public Component {
 public:
  enum class Alignment { Left, Center, Right };

  Alignment alignment = Alignment::Center;
  bool bold = false;

  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  procession::Color Color() const { return color_; }
  void SetColor(procession::Color color) { color_ = color; }
  float FontSize() const { return fontSize_; }
  void SetFontSize(float size) { fontSize_ = size > 0 ? size : 0; }

 private:
  std::string text_;
  procession::Color color_{1, 1, 1, 1};
  float fontSize_ = 36;
};

// A coloured shape filling its layout rectangle. A filled image shows the fraction FillAmount of
// itself: from the left, from the bottom, or clockwise from the top for a radial fill.
class UIImage : public Component {
 public:
  enum class Shape { Rectangle, Circle };
  enum class Type { Simple, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial };

  Shape shape = Shape::Rectangle;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;

  procession::Color Color() const { return color_; }
  void SetColor(procession::Color color) { color_ = color; }
  float FillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount) { fillAmount_ = Clamp01(amount); }

 private:
  procession::Color color_{1, 1, 1, 1};
  float fillAmount_ = 1;
};

// Opacity applied to the element and everything below it, multiplied down the tree.
class CanvasGroup : public Component {
 public:
  bool interactable = true;

  float Opacity() const { return opacity_; }
  void SetOpacity(float opacity) { opacity_ = Clamp01(opacity); }

 private:
  float opacity_ = 1;
};

// A value within [min, max]; every write is clamped to the range. The fill rectangle, when set,
// spans from the left edge to the value's fraction of the slider.
class Slider : public Component {
 public:
  Ref<LayoutRect> fillRect;

  float MinValue() const { return min_; }
  float MaxValue() const { return max_; }
  // A range with max below min is stored as given but clamps values to min.
  void SetRange(float min, float max);
  float Value() const { return value_; }
  void SetValue(float value);
  float NormalizedValue() const;

 private:
  void Show();

  float min_ = 0;
  float max_ = 1;
  float value_ = 0;
};

}  // namespace procession
