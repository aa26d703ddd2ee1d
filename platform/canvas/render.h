#pragma once
// World rendering: cameras, sprite and mesh renderers, materials and per-renderer property
// overrides, lights. Every property is a plain value read by the renderer when it draws.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace procession {

// A shared look: renderers refer to a material; changing one changes every renderer using it.
struct Material {
  std::string name;
  Color color{1, 1, 1, 1};
};
using MaterialRef = std::shared_ptr<Material>;

// The colour property the renderer reads from a property block: it replaces a mesh renderer's
// material colour and tints (multiplies) a sprite renderer's colour.
inline constexpr std::string_view kColorProperty = "_Color";

// Named float and colour overrides of a renderer's material. Copying a block into one that has
// held the same names reuses its storage, so a block handed over every frame allocates nothing.
class MaterialPropertyBlock {
 public:
  void SetFloat(std::string_view name, float value);
  void SetColor(std::string_view name, Color value);
  bool HasFloat(std::string_view name) const;
  bool HasColor(std::string_view name) const;
  float GetFloat(std::string_view name, float fallback = 0) const;
  Color GetColor(std::string_view name, Color fallback = {0, 0, 0, 0}) const;
  bool IsEmpty() const { return floats_.empty() && colors_.empty(); }
  void Clear();

 private:
  template <class V>
  struct Entry {
    std::string name;
    V value;
  };
  std::vector<Entry<float>> floats_;
  std::vector<Entry<Color>> colors_;
};

// Common to sprite and mesh renderers: the property overrides handed to them.
class RendererBase : public Component {
 public:
  int sortingOrder = 0;

  // Fills `block` with this renderer's overrides, replacing its content.
  void GetPropertyBlock(MaterialPropertyBlock& block) const { block = block_; }
  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
  const MaterialPropertyBlock& PropertyBlock() const { return block_; }

 private:
  MaterialPropertyBlock block_;
};

// A flat coloured shape of `size` world units, centred on its object, facing the camera.
class SpriteRenderer : public RendererBase {
 public:
  enum class Shape { Rectangle, Circle };
  Shape shape = Shape::Rectangle;
  Vec2 size{1, 1};

  procession::Color Color() const { return color_; }
  void SetColor(procession::Color color) { color_ = color; }

 private:
  procession::Color color_{1, 1, 1, 1};
};

class MeshRenderer : public RendererBase {
 public:
  const MaterialRef& Material() const { return material_; }
  void SetMaterial(MaterialRef material) { material_ = std::move(material); }

 private:
  MaterialRef material_;
};

// A rounded capsule (a stadium): two discs of `radius` whose centres lie at the object's origin and
// `length` further along its local +y, joined by their tangents; a limb that starts at its joint.
// With length 0 it is a disc. An outline of `outlineWidth` world units in `outlineColor` is drawn
// beneath it. A property block's "_Color" tints it like a sprite.
class CapsuleRenderer : public RendererBase {
 public:
  float length = 1;
  float radius = 0.1f;
  procession::Color color{1, 1, 1, 1};
  procession::Color outlineColor{0, 0, 0, 1};
  float outlineWidth = 0;
};

// A point light, drawn as a soft glow of `range` world units around its object whose strength is
// the intensity times the colour's alpha.
class Light : public Component {
 public:
  procession::Color color{1, 1, 1, 1};
  float range = 10;

  float Intensity() const { return intensity_; }
  void SetIntensity(float intensity) { intensity_ = intensity; }

 private:
  float intensity_ = 1;
};

// Looks along its object's +z axis with +y up.
class Camera : public Component {
 public:
  bool orthographic = false;
  float orthographicSize = 5;  // half the view's height, world units
  float fieldOfView = 60;      // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;
  float aspect = 1080.f / 1920.f;  // width / height of the view

  // x and y run from 0 at the bottom-left to 1 at the top-right of the view; z is the distance
  // in front of the camera, in world units (negative behind it).
  Vec3 WorldToViewportPoint(Vec3 world) const;
  // The world point's place on a canvas of `canvasSize` that fills this camera's view, relative to
  // the canvas centre (the anchored position of a centre-anchored child). Depth is ignored.
  Vec2 WorldToCanvasPoint(Vec3 world, Vec2 canvasSize) const;
};

}  // namespace procession
