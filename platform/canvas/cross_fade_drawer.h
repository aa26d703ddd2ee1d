#pragma once
// CrossFadeDrawer: draws an engine's frames as the Renderer does and, while a CameraBrain
// cross-fades a cut, draws the old view as well and blends the two; BlendPixels, the blend.
//
// Both views are drawn from the scene as it is now, only the camera's placement differs, so the
// world dissolves from one shot to the next while what does not depend on the camera (the
// canvases: markers, buttons, texts) reads the same in both drawings and does not blur or ghost.
// The second drawing costs a frame's rendering again, only while a fade runs.
#include "platform/canvas/renderer.h"
#include "platform/core/engine.h"

namespace procession {

class CrossFadeDrawer {
 public:
  // Draws the engine's scene into `target`; with `onlyIfChanged`, leaves it as it is when the
  // picture cannot have changed (Renderer::Redraw). Returns whether `target` was drawn. A target
  // that held a blend is always drawn again, since the renderer did not put those bytes there.
  bool Draw(Renderer& renderer, Engine& engine, PixelBuffer& target, bool onlyIfChanged = false);
  // The last Draw blended two views.
  bool Blended() const { return blended_; }

 private:
  PixelBuffer oldView_;
  bool blended_ = false;
};

// into ← from × (1 − weight) + into × weight, every channel, rounded to nearest; weight is clamped to
// [0, 1]. The buffers must be the same size.
void BlendPixels(PixelBuffer& into, const PixelBuffer& from, float weight);

}  // namespace procession
