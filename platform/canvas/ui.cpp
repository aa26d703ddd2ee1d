/*
 * Works out UI rectangles on demand from anchors, pivot and size delta, and keeps slider fills in
 * step with their values. Nothing derived is cached: a size is found by walking up the parents, so
 * a change higher up shows in the next read. Position lives in the scene object, so anchored
 * positions are converted to and from it through the anchor reference point.
 */
#include "platform/canvas/ui.h"

#include <algorithm>

namespace procession {

namespace {
Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }

// One count for every engine: a cache that sees another engine's canvas move on only refreshes.
uint64_t& CanvasGeneration() {
  static uint64_t generation = 0;
  return generation;
}
}  // namespace

uint64_t Canvas::Generation() { return CanvasGeneration(); }
void Canvas::OnEnable() { ++CanvasGeneration(); }
void Canvas::OnDisable() { ++CanvasGeneration(); }

LayoutRect* LayoutRect::ParentRect() const {
  SceneObject* self = GetSceneObject();
  SceneObject* parent = self ? self->Parent() : nullptr;
  return parent ? parent->GetComponent<LayoutRect>() : nullptr;
}

// The canvas check comes first, so a canvas's rectangle ignores its own anchors and size delta
// even when it has a parent rectangle.
Vec2 LayoutRect::Size() const {
  if (SceneObject* self = GetSceneObject())
    if (Canvas* canvas = self->GetComponent<Canvas>()) return canvas->referenceSize;
  if (LayoutRect* parent = ParentRect()) return Mul(anchorMax_ - anchorMin_, parent->Size()) + sizeDelta_;
  return sizeDelta_;
}

void LayoutRect::SetSize(Vec2 size) {
  // With anchors 0 to 1 across a 1080 wide parent, asking for 1000 stores a delta of -80.
  const Vec2 span = ParentRect() ? Mul(anchorMax_ - anchorMin_, ParentRect()->Size()) : Vec2{};
  sizeDelta_ = size - span;
}

Vec2 LayoutRect::RectMin() const { return Mul(pivot_ * -1.f, Size()); }
Vec2 LayoutRect::RectMax() const { return Mul(Vec2{1 - pivot_.x, 1 - pivot_.y}, Size()); }

Vec2 LayoutRect::AnchorReference() const {
  LayoutRect* parent = ParentRect();
  if (!parent) return {};
  const Vec2 size = parent->Size();
  const Vec2 origin = parent->RectMin();
  const Vec2 lo = origin + Mul(anchorMin_, size);
  const Vec2 hi = origin + Mul(anchorMax_, size);
  // For a centred parent 1000 wide, anchors 0.25 and 0.75 give -250 and 250; a pivot of 0 then
  // picks -250.
  return lo + Mul(hi - lo, pivot_);
}

Vec2 LayoutRect::AnchoredPosition() const {
  const Vec3 p = LocalPosition();
  return Vec2{p.x, p.y} - AnchorReference();
}

void LayoutRect::SetAnchoredPosition(Vec2 position) {
  SceneObject* self = GetSceneObject();
  if (!self) return;
  const Vec2 p = AnchorReference() + position;
  self->SetLocalPosition({p.x, p.y, self->LocalPosition().z});
}

Vec3 LayoutRect::LocalPosition() const {
  SceneObject* self = GetSceneObject();
  return self ? self->LocalPosition() : Vec3{};
}

void LayoutRect::SetLocalPosition(Vec3 position) {
  if (SceneObject* self = GetSceneObject()) self->SetLocalPosition(position);
}

void LayoutRect::SetAnchorMin(Vec2 anchor) { SetAnchors(anchor, anchorMax_); }
void LayoutRect::SetAnchorMax(Vec2 anchor) { SetAnchors(anchorMin_, anchor); }

void LayoutRect::SetAnchors(Vec2 min, Vec2 max) {
  // Must be read before the anchors change, since it is derived from them and the stored local
  // position.
  const Vec2 anchored = AnchoredPosition();
  anchorMin_ = min;
  anchorMax_ = max;
  SetAnchoredPosition(anchored);
}

void LayoutRect::SetPivot(Vec2 pivot) {
  const Vec2 anchored = AnchoredPosition();
  pivot_ = pivot;
  SetAnchoredPosition(anchored);
}

// ---------------------------------------------------------------------------------------------

void Slider::SetRange(float min, float max) {
  min_ = min;
  max_ = max;
  SetValue(value_);
}

void Slider::SetValue(float value) {
  // The lower bound is applied last, so it wins when the range is reversed.
  value_ = std::max(min_, std::min(value, max_));
  Show();
}

float Slider::NormalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0; }

void Slider::Show() {
  // Only the horizontal anchors move: value 15 in a range of 10 to 20 puts the right anchor at
  // 0.5. The fill's size delta still adds to that span.
  if (LayoutRect* fill = fillRect.Get()) {
    fill->SetAnchors({0, fill->AnchorMin().y}, {NormalizedValue(), fill->AnchorMax().y});
  }
}

}  // namespace procession
