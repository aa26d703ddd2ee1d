#pragma once
// Contents: the two building blocks every scene builder's canvas is made of, a UI element placed
// by its layout rectangle, and an image filling an element.
#include <string>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace procession::detail {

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

}  // namespace procession::detail
