#pragma once
// The software renderer: draws the world's sprites and meshes through the first active camera and,
// over them, every active canvas, into an RGBA pixel buffer. It needs no GPU and no display, so the
// window and the headless runner share it.
//
// What is drawn: canvases in sortingOrder (ties in scene order), each element after its parent and
// siblings in order; UI images as rectangles or ellipses filling their layout rectangle (filled
// images show their fill amount); text labels shaped by HarfBuzz and rasterised by FreeType in the
// font the build ships in the assets;
// canvas-group opacity multiplied down the tree; scale and rotation of every transform on the way
// (rotations about x and y foreshorten, as seen from the front); enabled outline effects around
// images and sprites; the vignette and colour fringes of global post-processing volumes. Inactive
// objects and disabled components are not drawn. Every canvas keeps its reference size and is
// scaled to fit the output, centred, with bars where the aspects differ; nothing is drawn on the
// bars but elements marked LayoutRect::beyondCanvas, which are not cut at the canvas's area.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace procession {

class LayoutRect;

struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  constexpr bool operator==(const Rgba8&) const = default;
};

// Rows top to bottom, four bytes a pixel (r, g, b, a).
class PixelBuffer {
 public:
  PixelBuffer() = default;
  PixelBuffer(int width, int height) { Resize(width, height); }
  void Resize(int width, int height);  // negative sizes count as 0; content is not kept
  int Width() const { return width_; }
  int Height() const { return height_; }
  uint8_t* Data() { return bytes_.data(); }
  const uint8_t* Data() const { return bytes_.data(); }
  Rgba8 At(int x, int y) const;  // a pixel outside reads as transparent black
  void Set(int x, int y, Rgba8 c);
  void Fill(Rgba8 c);

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> bytes_;
};

// Writes the buffer as an 8-bit RGBA PNG, whole or not at all (see OutputFile). On failure returns
// false and says why in `error`, in one line naming the file with the system's reason.
bool WritePng(const PixelBuffer& image, const std::string& path, std::string& error);

// Where a canvas of `referenceSize` lands in an output: scaled to fit, centred. Canvas units have
// their origin at the canvas centre and y growing upwards; pixels count from the top-left corner.
struct CanvasFit {
  float scale = 1;
  Vec2 center;  // pixel position of the canvas origin
  Vec2 size;    // the canvas's extent in pixels
  Vec2 ToPixels(Vec2 canvas) const { return {center.x + canvas.x * scale, center.y - canvas.y * scale}; }
  Vec2 ToCanvas(Vec2 pixel) const {
    return scale > 0 ? Vec2{(pixel.x - center.x) / scale, (center.y - pixel.y) / scale} : Vec2{};
  }
};
CanvasFit FitCanvas(Vec2 referenceSize, int width, int height);

// The pixel corners of a layout rectangle in an output of the given size: bottom-left,
// bottom-right, top-right, top-left of the rectangle as authored (rotation may turn them). A
// rectangle outside any canvas is placed as if its top-most rectangle were a canvas of the
// reference size.
std::array<Vec2, 4> LayoutRectPixelCorners(const LayoutRect& rect, int width, int height);

// Finds a font file for text labels. Returns the path, or an empty string after writing what was
// searched for into `searched` (it ends up in the error line).
using FontLocator = std::function<std::string(bool bold, std::string& searched)>;
// The face the build ships: fonts/DejaVuSans.ttf (bold: fonts/DejaVuSans-Bold.ttf) in the assets,
// found as FindAsset finds files, never through the system's font configuration, so every machine
// draws the same glyphs.
std::string LocateShippedFont(bool bold, std::string& searched);

struct RendererOptions {
  Rgba8 background{24, 26, 33, 255};  // the canvas area
  Rgba8 bars{0, 0, 0, 255};           // beside or above the canvas when the aspects differ and no camera draws a world
  FontLocator fontLocator;            // empty: the shipped font
  // Threads drawing a frame's bands, the caller's included; 0: one a core, up to 8. Any number
  // gives the same picture.
  int threads = 0;

  // The defaults, with `threads` from the setting RenderThreads (0..64; anything else is said in
  // the log and read as 0).
  static RendererOptions FromSettings();
};

class Renderer {
 public:
  explicit Renderer(RendererOptions options = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws the engine's scene as it is now over the whole of `target`.
  void Draw(const Engine& engine, PixelBuffer& target);
  // Draws as Draw does unless the picture cannot have changed: when the last Draw or Redraw drew
  // into this same buffer at this size, and the scene as it is now would put the same bytes there,
  // `target` is left as it is and false returned. Exact, not a guess: the scene is walked and its
  // draw list compared with the last one, command for command, before any pixel is touched; only
  // the pixel work is saved. The caller must leave `target` as that drawing left it (a buffer
  // written to or resized to the same size in between must go to Draw).
  bool Redraw(const Engine& engine, PixelBuffer& target);

  // Text labels were skipped because no font could be found or opened (said once in the log).
  bool TextUnavailable() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace procession
