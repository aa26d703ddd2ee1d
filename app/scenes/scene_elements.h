#pragma once
// Contents: the building blocks the scene builders share: on the canvas, a UI element placed by its
// layout rectangle and an image filling an element; in the world, a flat sprite and the camera that
// shows the canvas's frame.
#include <string>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/render.h"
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
