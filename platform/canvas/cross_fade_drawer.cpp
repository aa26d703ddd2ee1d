#include "platform/canvas/cross_fade_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/canvas/vcam.h"
#include "platform/core/assert.h"

namespace procession {

void BlendPixels(PixelBuffer& into, const PixelBuffer& from, float weight) {
  PROCESSION_ASSERT(into.Width() == from.Width() && into.Height() == from.Height(), "blend buffers of one size");
  // Weights in 1/256ths: exact at both ends, so weight 0 gives `from` and weight 1 `into`.
  const int w = static_cast<int>(std::lround(std::clamp(weight, 0.f, 1.f) * 256));
  const int v = 256 - w;
  uint8_t* d = into.Data();
  const uint8_t* s = from.Data();
  const size_t bytes = static_cast<size_t>(into.Width()) * static_cast<size_t>(into.Height()) * 4;
  for (size_t i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>((d[i] * w + s[i] * v + 128) >> 8);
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
