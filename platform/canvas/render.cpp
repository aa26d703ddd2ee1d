/*
 * Stores a renderer's named overrides in small lists searched by name, and projects world points
 * through a camera, first to viewport fractions and from those to canvas units.
 */
#include "platform/canvas/render.h"

#include <algorithm>
#include <cmath>

namespace procession {

namespace {
// Linear search by exact name; yields the list's end when absent, so callers compare before
// dereferencing.
template <class Entries>
auto Find(Entries& entries, std::string_view name) {
  return std::find_if(entries.begin(), entries.end(), [name](const auto& e) { return e.name == name; });
}
}  // namespace

// Overwrites an existing entry in place, so a name occurs once per list; floats and colours may
// share a name.
void MaterialPropertyBlock::SetFloat(std::string_view name, float value) {
  auto it = Find(floats_, name);
  if (it != floats_.end())
    it->value = value;
  else
    floats_.push_back({std::string(name), value});
}

void MaterialPropertyBlock::SetColor(std::string_view name, Color value) {
  auto it = Find(colors_, name);
  if (it != colors_.end())
    it->value = value;
  else
    colors_.push_back({std::string(name), value});
}

bool MaterialPropertyBlock::HasFloat(std::string_view name) const { return Find(floats_, name) != floats_.end(); }
bool MaterialPropertyBlock::HasColor(std::string_view name) const { return Find(colors_, name) != colors_.end(); }

float MaterialPropertyBlock::GetFloat(std::string_view name, float fallback) const {
  auto it = Find(floats_, name);
  return it != floats_.end() ? it->value : fallback;
}

Color MaterialPropertyBlock::GetColor(std::string_view name, Color fallback) const {
  auto it = Find(colors_, name);
  return it != colors_.end() ? it->value : fallback;
}

void MaterialPropertyBlock::Clear() {
  floats_.clear();
  colors_.clear();
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  SceneObject* self = GetSceneObject();
  if (!self) return {};
  // Undoing the camera's position and rotation makes local z the signed distance ahead.
  const Vec3 local = self->Rotation().Inverse().Rotate(world - self->Position());
  float halfHeight, halfWidth;
  if (orthographic) {
    halfHeight = orthographicSize;
  } else {
    // Points on the camera plane have no viewport place; keep them finite and far off.
    const float depth = std::abs(local.z) > 1e-6f ? local.z : 1e-6f;
    // At 60 degrees and depth 10 this is about 5.77. Behind the camera it turns negative, which
    // mirrors x and y about the centre.
    halfHeight = depth * std::tan(fieldOfView * kDegToRad / 2);
  }
  halfWidth = halfHeight * aspect;
  // A zero size or aspect would divide by zero below, so the point lands mid-view.
  if (halfHeight == 0 || halfWidth == 0) return {0.5f, 0.5f, local.z};
  return {local.x / halfWidth * 0.5f + 0.5f, local.y / halfHeight * 0.5f + 0.5f, local.z};
}

Vec2 Camera::WorldToCanvasPoint(Vec3 world, Vec2 canvasSize) const {
  const Vec3 v = WorldToViewportPoint(world);
  // Moves the origin from corner to centre: x 0.75 on a 1080-wide canvas gives 810 - 540 = 270.
  return {v.x * canvasSize.x - canvasSize.x * 0.5f, v.y * canvasSize.y - canvasSize.y * 0.5f};
}

}  // namespace procession
