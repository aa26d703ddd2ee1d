#include "platform/canvas/cross_fade_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/canvas/vcam.h"
#include "platform/core/assert.h"

namespace procession {

void BlendPixels(PixelBuffer& into, const PixelBuffer& from, float weight) {
  PROCESSION_ASSERT(into.Width() == from.Width() && into.Height() == from.Height(), "blend buffers of one size");
  // Weights in 1/256ths: exact at both ends, so weight 0 gives `from` and weight 1 `into`.
  const uint32_t w = static_cast<uint32_t>(std::lround(std::clamp(weight, 0.f, 1.f) * 256));
  const uint32_t v = 256 - w;
  uint8_t* d = into.Data();
  const uint8_t* s = from.Data();
  const size_t pixels = static_cast<size_t>(into.Width()) * static_cast<size_t>(into.Height());
  // A pixel at a time, its channels two by two in 16-bit lanes of one word: 255 × 256 + 128 fits a
  // lane, so no lane spills into the next and each channel is (d × w + s × v + 128) >> 8 exactly.
  constexpr uint32_t kLanes = 0x00FF00FF, kHalf = 0x00800080;
  for (size_t i = 0; i < pixels; ++i) {
    uint32_t a, b;
    std::memcpy(&a, d + i * 4, 4);
    std::memcpy(&b, s + i * 4, 4);
    const uint32_t even = (((a & kLanes) * w + (b & kLanes) * v + kHalf) >> 8) & kLanes;
    const uint32_t odd = (((a >> 8) & kLanes) * w + ((b >> 8) & kLanes) * v + kHalf) & ~kLanes;
    const uint32_t out = even | odd;
    std::memcpy(d + i * 4, &out, 4);
  }
}

bool CrossFadeDrawer::Draw(Renderer& renderer, Engine& engine, PixelBuffer& target, bool onlyIfChanged) {
  CameraBrain* brain = CameraBrain::FadingIn(engine);
  const std::optional<CameraBrain::Fade> fade = brain ? brain->Fading() : std::nullopt;
  if (!fade) {
    const bool redraw = onlyIfChanged && !blended_;
    blended_ = false;
    if (redraw) return renderer.Redraw(engine, target);
    renderer.Draw(engine, target);
    return true;
  }
  SceneObject& camera = brain->Owner();
  const Vec3 position = camera.Position();
  const Quat rotation = camera.Rotation();
  if (oldView_.Width() != target.Width() || oldView_.Height() != target.Height())
    oldView_.Resize(target.Width(), target.Height());
  camera.SetPosition(fade->position);
  camera.SetRotation(fade->rotation);
  renderer.Draw(engine, oldView_);
  camera.SetPosition(position);
  camera.SetRotation(rotation);
  renderer.Draw(engine, target);
  BlendPixels(target, oldView_, fade->weight);
  blended_ = true;
  return true;
}

}  // namespace procession
