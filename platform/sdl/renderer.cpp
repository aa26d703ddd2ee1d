/*
 * Turns the live scene into RGBA pixels on the CPU, and can save those pixels as a PNG. Draw first
 * collects cameras, renderers, lights and canvases from the object tree, then paints back to
 * front: background, world, lights, world particles, canvases, edge effects. World shapes, UI
 * images and particles end in FillShape and text ends in DrawMask; both map pixels back into local
 * space and blend over what is already there, so the order of calls decides what covers what.
 * Fonts and rendered text masks are kept in Impl between frames, with a frame counter deciding
 * which masks survive.
 */
#include "platform/sdl/renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/outline.h"
#include "platform/output_file.h"
#include "platform/particle_system.h"
#include "platform/postprocess.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace procession {

// ---------------------------------------------------------------------------------------------
// Pixel buffer and PNG

void PixelBuffer::Resize(int width, int height) {
  // Negative sizes count as 0, which leaves an empty buffer rather than a huge allocation when the
  // product is taken as size_t.
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // The old picture is not kept: each byte becomes 0, so a resized buffer starts as transparent
  // black.
  bytes_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
}

Rgba8 PixelBuffer::At(int x, int y) const {
  // Reading outside the picture gives transparent black, so callers may probe past the edges
  // without checking first.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  // Rows are packed top to bottom with no padding, four bytes a pixel: in a picture 10 wide, pixel
  // (3, 2) starts at byte (2 * 10 + 3) * 4 = 92. The widening to size_t comes first so that large
  // pictures do not overflow int.
  const uint8_t* p = &bytes_[(static_cast<size_t>(y) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void PixelBuffer::Set(int x, int y, Rgba8 c) {
  // Writes outside the picture are dropped silently.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &bytes_[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

void PixelBuffer::Fill(Rgba8 c) {
  for (size_t i = 0; i < bytes_.size(); i += 4) {
    bytes_[i] = c.r;
    bytes_[i + 1] = c.g;
    bytes_[i + 2] = c.b;
    bytes_[i + 3] = c.a;
  }
}

bool WritePng(const PixelBuffer& image, const std::string& path, std::string& error) {
  // Refused before the encoder is called, so no file is opened for an empty picture.
  if (image.Width() <= 0 || image.Height() <= 0) {
    error = "cannot write '" + path + "': the image is empty";
    return false;
  }
  // Pictures are written often and read rarely: a light compression is worth its speed.
  stbi_write_png_compression_level = 2;
  // The whole PNG is built in memory before the file is opened, so a failed encoding leaves
  // whatever is at the path untouched.
  std::vector<uint8_t> encoded;
  // The encoder hands over its output through this callback, possibly in pieces, so it appends;
  // having no captures lets the lambda convert to the plain function pointer the library takes.
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
  };
  if (!stbi_write_png_to_func(append, &encoded, image.Width(), image.Height(), 4, image.Data(), image.Width() * 4)) {
    error = "cannot write '" + path + "': PNG encoding failed";
    return false;
  }
  OutputFile file;
  if (!file.Open(path, error)) return false;
  file.Write(encoded.data(), encoded.size());
  // The result of the save is the result of Commit, which also fills in the error.
  return file.Commit(error);
}

// ---------------------------------------------------------------------------------------------
// Geometry

CanvasFit FitCanvas(Vec2 referenceSize, int width, int height) {
  // The largest scale at which the whole reference area fits, centred, leaving bars on one pair of
  // sides when the proportions differ. A 100 x 200 reference in a 400 x 400 target gets scale
  // min(4, 2) = 2 and size 200 x 400, so 100 pixels stay free at the left and at the right.
  CanvasFit fit;
  fit.center = {width * 0.5f, height * 0.5f};
  // The test is written as a negated conjunction so that NaN sizes fail it too. Scale 0 makes
  // every map built from this fit singular, and Affine2::Invert then refuses it, so nothing is
  // drawn.
  if (!(referenceSize.x > 0 && referenceSize.y > 0 && std::isfinite(referenceSize.x) &&
        std::isfinite(referenceSize.y)) ||
      width <= 0 || height <= 0) {
    fit.scale = 0;
    return fit;
  }
  fit.scale = std::min(width / referenceSize.x, height / referenceSize.y);
  fit.size = referenceSize * fit.scale;
  return fit;
}

namespace {

// A 3-D affine map p -> m p + t, the placement of an element in its canvas (or world).
struct Xform {
  // Column j of m is where the local axis j lands; the default is the identity, which Draw uses to
  // start a canvas.
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec3 t;
};

// Applying the result equals applying b and then a: the matrices multiply, and b's offset is
// carried through a's matrix before a's own offset is added. Swapping the arguments would place
// children wrongly.
Xform Compose(const Xform& a, const Xform& b) {  // a after b
  Xform r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  r.t = Vec3{a.m[0][0] * b.t.x + a.m[0][1] * b.t.y + a.m[0][2] * b.t.z,
             a.m[1][0] * b.t.x + a.m[1][1] * b.t.y + a.m[1][2] * b.t.z,
             a.m[2][0] * b.t.x + a.m[2][1] * b.t.y + a.m[2][2] * b.t.z} +
        a.t;
  return r;
}

Xform LocalOf(const SceneObject& o) {
  const Quat q = o.LocalRotation();
  const Vec3 s = o.LocalScale();
  // Scaling comes before rotation: each axis is stretched along itself and then turned, and the
  // turned axis becomes one column of the matrix.
  const Vec3 cols[3] = {q.Rotate({s.x, 0, 0}), q.Rotate({0, s.y, 0}), q.Rotate({0, 0, s.z})};
  Xform x;
  for (int j = 0; j < 3; ++j) {
    x.m[0][j] = cols[j].x;
    x.m[1][j] = cols[j].y;
    x.m[2][j] = cols[j].z;
  }
  x.t = o.LocalPosition();
  return x;
}

// A 2-D affine map from an element's local plane to pixels: x = a u + b v + c, y = d u + e v + f.
struct Affine2 {
  // The default leaves points as they are.
  float a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + b * p.y + c, d * p.x + e * p.y + f}; }
  float Det() const { return a * e - b * d; }
  bool Invert(Affine2& out) const {
    const float det = Det();
    // An element flattened to a line or a point has no inverse, and neither has one with NaN or
    // infinite entries; callers take false as nothing to draw.
    if (!std::isfinite(det) || std::abs(det) < 1e-12f) return false;
    const float k = 1 / det;
    out.a = e * k;
    out.b = -b * k;
    out.d = -d * k;
    out.e = a * k;
    // The offsets use the inverted entries set just above, so they must come after them. They are
    // chosen so that mapping a point and mapping it back returns the same point.
    out.c = -(out.a * c + out.b * f);
    out.f = -(out.d * c + out.e * f);
    return true;
  }
  // The determinant is the factor by which areas grow, so its root is an average length scale that
  // ignores rotation and mirroring. Stretching by 2 across and 8 up gives sqrt(16) = 4.
  float PixelsPerUnit() const { return std::sqrt(std::abs(Det())); }
};

// The y row is negated because local y points up while pixel rows count downwards. Depth is
// dropped, so an element turned about its x or y axis looks narrower but shows no perspective.
Affine2 ToPixels(const Xform& x, const CanvasFit& fit) {
  return {fit.scale * x.m[0][0],  fit.scale * x.m[0][1],  fit.center.x + fit.scale * x.t.x,
          -fit.scale * x.m[1][0], -fit.scale * x.m[1][1], fit.center.y - fit.scale * x.t.y};
}

// The pixels that may be drawn: [x0, x1) x [y0, y1).
struct PixelRect {
  // The upper bounds are exclusive, and the default is an empty area.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

PixelRect CanvasArea(const CanvasFit& fit, int width, int height) {
  auto clampTo = [](float v, int hi) {
    // Clamping to the target comes before the rounding, so the result is a valid pixel bound even
    // when the canvas reaches past the target.
    return static_cast<int>(std::lround(std::clamp(v, 0.f, static_cast<float>(hi))));
  };
  // A 200 x 400 fit centred in a 400 x 400 target gives columns 100 to 300 and rows 0 to 400.
  return {clampTo(fit.center.x - fit.size.x / 2, width), clampTo(fit.center.y - fit.size.y / 2, height),
          clampTo(fit.center.x + fit.size.x / 2, width), clampTo(fit.center.y + fit.size.y / 2, height)};
}

// The walk from a layout rectangle up to the canvas it belongs to: the root and the placement of
// the rectangle's local plane in the root's space.
const SceneObject* UiRoot(const SceneObject& o) {
  // Both candidates are overwritten on the way up, so the topmost match wins: an element in a
  // nested canvas belongs to the outermost one. With no canvas above, the topmost layout rectangle
  // is the root, or the object itself if there is none.
  const SceneObject* canvas = nullptr;
  const SceneObject* topRect = &o;
  for (const SceneObject* p = &o; p; p = p->Parent()) {
    if (p->GetComponent<Canvas>()) canvas = p;
    if (p->GetComponent<LayoutRect>()) topRect = p;
  }
  return canvas ? canvas : topRect;
}

Xform PlacementUnder(const SceneObject& o, const SceneObject& root) {
  Xform x;
  // Each parent is applied after what has been gathered so far. The root's own transform is left
  // out, just as Draw starts a canvas with the identity; including it here would make hit areas
  // differ from what is drawn.
  for (const SceneObject* p = &o; p && p != &root; p = p->Parent()) x = Compose(LocalOf(*p), x);
  return x;
}

// A world point's pixel through the camera whose view fills the canvas area, and its depth.
std::pair<Vec2, float> WorldToPixels(const Camera& camera, const CanvasFit& fit, Vec3 world) {
  // Viewport coordinates run from 0 to 1, so taking away a half puts the middle of the view at the
  // canvas centre before the fit turns reference units into pixels.
  const Vec3 v = camera.WorldToViewportPoint(world);
  return {fit.ToPixels({(v.x - 0.5f) * Canvas::kReferenceSize.x, (v.y - 0.5f) * Canvas::kReferenceSize.y}), v.z};
}

Color Times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// [0, 1], with anything that is not a number read as 0: authored and animated values reach the
// pixels only through this.
inline float Unit(float v) { return v >= 0 ? (v <= 1 ? v : 1) : 0; }

// ---------------------------------------------------------------------------------------------
// Rasterising

enum class Fill { None, Horizontal, Vertical, Radial };

// FillShape refuses a shape unless hi lies above lo on both axes. The fill and its amount limit
// rectangles and ellipses; a stadium ignores them.
struct Shape {
  Vec2 lo, hi;  // the rectangle in local units
  bool ellipse = false;
  Fill fill = Fill::None;
  float amount = 1;
  bool stadium = false;  // the rectangle with its short sides rounded off (a capsule)
};

bool Inside(const Shape& s, Vec2 p) {
  // The low edges belong to the shape and the high edges do not, so two rectangles sharing an edge
  // never both claim a sample on it.
  if (p.x < s.lo.x || p.x >= s.hi.x || p.y < s.lo.y || p.y >= s.hi.y) return false;
  const float cx = (s.lo.x + s.hi.x) / 2, cy = (s.lo.y + s.hi.y) / 2;
  if (s.stadium) {
    // Within half the short side of the segment joining the two cap centres.
    const float w = s.hi.x - s.lo.x, h = s.hi.y - s.lo.y, r = std::min(w, h) / 2;
    // The distance to the segment is zero along its length and grows only past its ends. For a
    // shape 2 wide and 6 high, r is 1 and the cap centres lie 2 above and 2 below the middle, so
    // dy stays 0 until the point is more than 2 away.
    const float dx = std::max(0.f, std::abs(p.x - cx) - (w / 2 - r)),
                dy = std::max(0.f, std::abs(p.y - cy) - (h / 2 - r));
    return dx * dx + dy * dy <= r * r;
  }
  if (s.ellipse) {
    // Scaled to a unit circle by the half sizes, which cannot be zero here because the rectangle
    // test above has already found a point inside.
    const float dx = (p.x - cx) / ((s.hi.x - s.lo.x) / 2), dy = (p.y - cy) / ((s.hi.y - s.lo.y) / 2);
    if (dx * dx + dy * dy > 1) return false;
  }
  switch (s.fill) {
    case Fill::None: return true;
    // An amount of 0.25 on a shape 200 wide keeps the 50 units nearest its left edge.
    case Fill::Horizontal: return p.x - s.lo.x < s.amount * (s.hi.x - s.lo.x);
    case Fill::Vertical: return p.y - s.lo.y < s.amount * (s.hi.y - s.lo.y);
    case Fill::Radial: {
      // Clockwise from the top: the angle from +y towards +x.
      float angle = std::atan2(p.x - cx, p.y - cy);
      // atan2 gives the left half negative angles; adding a full turn makes the angle run from 0
      // to 2 pi clockwise. A point straight left of the centre goes from -pi/2 to 3/2 pi, so it is
      // shown once the amount exceeds 0.75.
      if (angle < 0) angle += 2 * kPi;
      return angle < s.amount * 2 * kPi;
    }
  }
  return true;
}

// Values stay within [0, 255], so adding a half and truncating rounds them.
inline uint8_t Round8(float v) { return static_cast<uint8_t>(v + 0.5f); }

// Moves each channel towards the colour by alpha: 100 towards 200 at 0.25 gives 125. Alpha moves
// towards 255, so an opaque target stays opaque. The caller must keep alpha within [0, 1] and rgb
// within [0, 255], or the rounding to a byte would receive values out of range.
inline void Blend(uint8_t* p, const float rgb[3], float alpha) {
  for (int i = 0; i < 3; ++i) p[i] = Round8(p[i] + (rgb[i] - p[i]) * alpha);
  p[3] = Round8(p[3] + (255 - p[3]) * alpha);
}

// The pixel bounds of a local rectangle through `map`, within `clip`; false when empty.
bool Bounds(const Affine2& map, Vec2 lo, Vec2 hi, const PixelRect& clip, PixelRect& out) {
  // All four corners are mapped because a rotation or a flip can make any of them the outermost.
  const Vec2 c[4] = {map.Apply(lo), map.Apply({hi.x, lo.y}), map.Apply(hi), map.Apply({lo.x, hi.y})};
  float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
  for (const Vec2& p : c) {
    // Must come before the conversions to int below, which are undefined for NaN and infinity.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // Clamping while still in floats keeps far-off coordinates within the range of int. A rectangle
  // wholly beside the clip collapses onto its edge, and the final test reports it as empty.
  auto cx = [&](float v) { return std::clamp(v, static_cast<float>(clip.x0), static_cast<float>(clip.x1)); };
  auto cy = [&](float v) { return std::clamp(v, static_cast<float>(clip.y0), static_cast<float>(clip.y1)); };
  out = {static_cast<int>(std::floor(cx(minX))), static_cast<int>(std::floor(cy(minY))),
         static_cast<int>(std::ceil(cx(maxX))), static_cast<int>(std::ceil(cy(maxY)))};
  return out.x0 < out.x1 && out.y0 < out.y1;
}

// Four samples a pixel: edges on whole pixels give exact coverage, others a smoothed edge.
constexpr float kSamples[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};

// Square blocks of pixels tested by their corners first: inside a convex shape a block whose four
// corners are inside is covered whole, and most pixels of a large shape lie in such blocks.
constexpr int kBlock = 8;

void FillShape(PixelBuffer& dst, const PixelRect& clip, const Affine2& map, const Shape& shape, Color color) {
  const float alpha = Unit(color.a);
  // The sizes are tested by negation so that NaN is refused along with empty and reversed
  // rectangles.
  if (alpha <= 0 || !(shape.hi.x > shape.lo.x) || !(shape.hi.y > shape.lo.y)) return;
  if (shape.fill != Fill::None && shape.amount <= 0) return;
  Affine2 inv;
  PixelRect box;
  // The inverse takes pixels back into the shape, and the box limits which pixels are visited;
  // without either there is nothing to draw.
  if (!map.Invert(inv) || !Bounds(map, shape.lo, shape.hi, clip, box)) return;
  const float rgb[3] = {Unit(color.r) * 255, Unit(color.g) * 255, Unit(color.b) * 255};
  // A pie of more than half a turn has a notch, so a block can have all its corners inside and
  // still contain part of the gap. Such shapes are sampled pixel by pixel.
  const bool convex = shape.fill != Fill::Radial || shape.amount <= 0.5f;
  auto in = [&](float x, float y) { return Inside(shape, inv.Apply({x, y})); };
  for (int by = box.y0; by < box.y1; by += kBlock) {
    const int ey = std::min(by + kBlock, box.y1);
    for (int bx = box.x0; bx < box.x1; bx += kBlock) {
      const int ex = std::min(bx + kBlock, box.x1);
      // Blocks along a high edge of an upright rectangle fail this test, since that edge counts as
      // outside, but their samples still all hit. The shortcut therefore saves time without
      // changing coverage.
      const bool whole = convex && in(bx, by) && in(ex, by) && in(bx, ey) && in(ex, ey);
      for (int y = by; y < ey; ++y) {
        uint8_t* row = dst.Data() + static_cast<size_t>(y) * dst.Width() * 4;
        for (int x = bx; x < ex; ++x) {
          int hits = 4;
          if (!whole) {
            hits = 0;
            // Each sample is mapped back into local units, so the same test serves rotated and
            // stretched shapes.
            for (const auto& s : kSamples) hits += in(x + s[0], y + s[1]);
          }
          // Coverage scales the opacity: two hits of four at alpha 0.8 blend at 0.4. A pixel is
          // blended at most once per shape, so a translucent shape shows no seams between blocks.
          if (hits) Blend(row + x * 4, rgb, alpha * hits * 0.25f);
        }
      }
    }
  }
}

// An alpha mask (rendered text), `w` x `h` texels, row 0 at the top.
struct Mask {
  // The alpha vector holds w * h bytes, row after row without padding.
  int w = 0, h = 0;
  std::vector<uint8_t> alpha;
  float Sample(float x, float y) const {  // texel units; texel centres at +0.5
    // Taking off half a texel makes whole numbers fall on texel centres. At x = 1.0, fx is 0.5, so
    // texels 0 and 1 count equally.
    const float fx = x - 0.5f, fy = y - 0.5f;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const float ax = fx - ix, ay = fy - iy;
    auto at = [&](int i, int j) -> float {
      // Texels beyond the mask read as empty, so the border fades out instead of repeating its
      // last row or column.
      return (i < 0 || j < 0 || i >= w || j >= h) ? 0.f : alpha[static_cast<size_t>(j) * w + i] * (1 / 255.f);
    };
    return (at(ix, iy) * (1 - ax) + at(ix + 1, iy) * ax) * (1 - ay) +
           (at(ix, iy + 1) * (1 - ax) + at(ix + 1, iy + 1) * ax) * ay;
  }
};

// Draws `mask` with its top-left corner at local `topLeft`, each texel `unit` local units wide.
void DrawMask(PixelBuffer& dst, const PixelRect& clip, const Affine2& map, const Mask& mask, Vec2 topLeft, float unit,
              Color color) {
  const float alpha = Unit(color.a);
  if (alpha <= 0 || mask.w <= 0 || mask.h <= 0 || !(unit > 0)) return;
  // Local y points up while mask rows go down, so the mask hangs below its top-left corner and
  // lo.y is the smaller value.
  const Vec2 lo{topLeft.x, topLeft.y - mask.h * unit}, hi{topLeft.x + mask.w * unit, topLeft.y};
  Affine2 inv;
  PixelRect box;
  if (!map.Invert(inv) || !Bounds(map, lo, hi, clip, box)) return;
  const float rgb[3] = {Unit(color.r) * 255, Unit(color.g) * 255, Unit(color.b) * 255};
  for (int y = box.y0; y < box.y1; ++y) {
    uint8_t* row = dst.Data() + static_cast<size_t>(y) * dst.Width() * 4;
    for (int x = box.x0; x < box.x1; ++x) {
      // One sample at the pixel's centre is enough here: the smooth edges come from the mask
      // itself and its interpolation.
      const Vec2 p = inv.Apply({x + 0.5f, y + 0.5f});
      const float tx = (p.x - topLeft.x) / unit, ty = (topLeft.y - p.y) / unit;
      // The box around a rotated mask includes pixels well outside it; more than a texel away the
      // sample would be 0 anyway. The negated form also skips NaN.
      if (!(tx > -1 && ty > -1 && tx < mask.w + 1 && ty < mask.h + 1)) continue;
      const float a = mask.Sample(tx, ty);
      if (a > 0) Blend(row + x * 4, rgb, alpha * a);
    }
  }
}

// Global volumes darken the edges (vignette) and split red from blue towards the sides.
void PostProcess(PixelBuffer& dst, const PixelRect& area, float vignette, float fringe) {
  // Works only within the given area, so the bars around the picture are left alone.
  const int w = area.x1 - area.x0, h = area.y1 - area.y0;
  if (w <= 0 || h <= 0) return;
  // At full strength and a width of 1000 the colours move 6 pixels; a weak fringe on a narrow
  // picture rounds to 0 and is skipped.
  const int shift = static_cast<int>(std::lround(fringe * 0.006f * w));
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
  for (int y = area.y0; y < area.y1; ++y) {
    uint8_t* line = dst.Data() + (static_cast<size_t>(y) * dst.Width() + area.x0) * 4;
    if (shift > 0) {
      // The row is copied first because the shifts read neighbours: done in place, red would be
      // picked up from pixels already changed. Green stays put, and the ends repeat the outermost
      // pixel.
      std::copy(line, line + row.size(), row.begin());
      for (int x = 0; x < w; ++x) {
        line[x * 4 + 0] = row[std::clamp(x - shift, 0, w - 1) * 4 + 0];
        line[x * 4 + 2] = row[std::clamp(x + shift, 0, w - 1) * 4 + 2];
      }
    }
    if (vignette > 0) {
      const float dy = (y + 0.5f - area.y0) / h * 2 - 1;
      for (int x = 0; x < w; ++x) {
        const float dx = (x + 0.5f) / w * 2 - 1;
        // dx and dy run from -1 to 1, so half their squared length is 0 in the middle and 1 in a
        // corner. The factor is held in 256ths: 256 leaves a channel exactly as it was, and a
        // vignette of 0.5 brings the corners to about 128, half as bright. The vignette must lie
        // within [0, 1] to keep the factor from going negative.
        const int k = static_cast<int>(256 * (1 - vignette * std::min(1.f, (dx * dx + dy * dy) / 2)) + 0.5f);
        for (int i = 0; i < 3; ++i) line[x * 4 + i] = static_cast<uint8_t>((line[x * 4 + i] * k + 128) >> 8);
      }
    }
  }
}

}  // namespace

// Uses the same fit and placement as the drawing code, so the corners match the pixels on screen.
// They go round from the local minimum through the lower right and the maximum to the upper left;
// a rectangle without a scene object gives four zero points.
std::array<Vec2, 4> LayoutRectPixelCorners(const LayoutRect& rect, int width, int height) {
  std::array<Vec2, 4> out{};
  const SceneObject* self = rect.GetSceneObject();
  if (!self) return out;
  const SceneObject& root = *UiRoot(*self);
  const Canvas* canvas = root.GetComponent<Canvas>();
  const CanvasFit fit = FitCanvas(canvas ? canvas->referenceSize : Canvas::kReferenceSize, width, height);
  const Affine2 map = ToPixels(PlacementUnder(*self, root), fit);
  const Vec2 lo = rect.RectMin(), hi = rect.RectMax();
  out = {map.Apply(lo), map.Apply({hi.x, lo.y}), map.Apply(hi), map.Apply({lo.x, hi.y})};
  return out;
}

// ---------------------------------------------------------------------------------------------
// Fonts

std::string LocateFontWithFontconfig(bool bold, std::string& searched) {
  // Filled in on success as well, so that the caller can name what was looked for whenever it
  // decides to report a failure.
  searched = std::string("fontconfig for a scalable 'sans-serif' face (") + (bold ? "bold" : "regular") + ")";
  // A configuration of our own, released after the lookup: the shared one is never freed.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) {
    searched += ", but fontconfig could not load its configuration";
    return {};
  }
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) {
    FcConfigDestroy(config);
    return {};
  }
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // The configuration's rules and then the defaults must complete the pattern before matching;
  // FcFontMatch expects both to have been applied.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string path;
  if (match) {
    FcChar8* file = nullptr;
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    // Fontconfig returns the nearest face, which for a bold request may be a regular one. Anything
    // lighter than demibold is turned down, so the path stays empty and the renderer thickens the
    // regular face itself.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
        (!bold || weight >= FC_WEIGHT_DEMIBOLD))
      path = reinterpret_cast<const char*>(file);
    // The file name belongs to the match, so it has to be copied into path before this.
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  std::error_code ec;
  // The error code overload keeps a file system failure from throwing; a path that is not a
  // regular file is returned as not found.
  if (!path.empty() && !std::filesystem::is_regular_file(path, ec)) path.clear();
  return path;
}

// ---------------------------------------------------------------------------------------------
// The renderer

struct Renderer::Impl {
  // The outcome of one font search. It is kept after a failure too, so the search and its error
  // message happen once for each weight.
  struct Face {
    bool resolved = false;
    bool usable = false;
    bool synthesiseBold = false;
    std::string path;
  };
  // A rendered label with the number of the last frame that used it; Draw drops entries that the
  // current frame did not touch.
  struct CachedText {
    Mask mask;
    uint64_t frame = 0;
  };

  RendererOptions options;
  bool ttfStarted = false;
  bool ttfFailed = false;
  // Set by any failure that leaves text without a font and not cleared again. DrawText checks it
  // first, so from then on all labels are skipped without further attempts or messages.
  bool textUnavailable = false;
  // Keeps a label that fails in each frame from filling the log.
  bool renderFailureSaid = false;
  Face faces[2];                                   // regular, bold
  std::map<std::pair<int, int>, TTF_Font*> fonts;  // by (bold, point size)
  // Entries of an unordered_map stay in place when it grows, so the mask pointer TextMask returns
  // is good until the entry is erased at the end of Draw.
  std::unordered_map<std::string, CachedText> texts;
  uint64_t frame = 0;

  explicit Impl(RendererOptions o) : options(std::move(o)) {
    if (!options.fontLocator) options.fontLocator = &LocateFontWithFontconfig;
  }
  ~Impl() {
    // The fonts must be closed before SDL_ttf shuts down.
    for (auto& [key, font] : fonts) TTF_CloseFont(font);
    if (ttfStarted) TTF_Quit();
  }

  // Starts SDL_ttf at the first label that needs a font, so a scene without text does not load it.
  // A failure is remembered and not tried again.
  bool StartText() {
    if (ttfStarted) return true;
    if (ttfFailed) return false;
    if (TTF_Init() != 0) {
      ttfFailed = textUnavailable = true;
      Log::Error(std::string("text labels are not drawn: SDL2_ttf could not start (") + TTF_GetError() + ")");
      return false;
    }
    ttfStarted = true;
    return true;
  }

  Face& Resolve(bool bold) {
    Face& face = faces[bold];
    if (face.resolved) return face;
    // Marked before the search, so an unsuccessful one counts as done.
    face.resolved = true;
    std::string searched;
    face.path = options.fontLocator(bold, searched);
    if (face.path.empty() && bold) {
      // No bold face: thicken the regular one.
      const Face& regular = Resolve(false);
      face.path = regular.path;
      face.usable = regular.usable;
      face.synthesiseBold = true;
      return face;
    }
    if (face.path.empty()) {
      textUnavailable = true;
      Log::Error("text labels are not drawn: no font found, searched " + searched);
      return face;
    }
    face.usable = true;
    return face;
  }

  TTF_Font* FontFor(bool bold, int points) {
    // The same file opened at two sizes is two fonts to SDL_ttf, hence the size in the key.
    const auto key = std::make_pair(static_cast<int>(bold), points);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    if (!StartText()) return nullptr;
    Face& face = Resolve(bold);
    if (!face.usable) return nullptr;
    // Dropping all of them is harmless to labels already rendered, since the masks hold their own
    // copy of the pixels.
    if (fonts.size() >= 32) {  // sizes change while labels scale; keep the set bounded
      for (auto& [k, f] : fonts) TTF_CloseFont(f);
      fonts.clear();
    }
    TTF_Font* font = TTF_OpenFont(face.path.c_str(), points);
    if (!font) {
      face.usable = false;
      // A thickened bold uses the regular face's file, so if that cannot be opened the regular
      // face is unusable as well.
      if (bold && face.synthesiseBold) faces[0].usable = false;
      textUnavailable = true;
      Log::Error("text labels are not drawn: cannot open font file '" + face.path + "' (" + TTF_GetError() + ")");
      return nullptr;
    }
    if (face.synthesiseBold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    fonts.emplace(key, font);
    return font;
  }

  const Mask* TextMask(const TextLabel& label, int points, int wrap) {
    const int align = label.alignment == TextLabel::Alignment::Left    ? TTF_WRAPPED_ALIGN_LEFT
                      : label.alignment == TextLabel::Alignment::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                       : TTF_WRAPPED_ALIGN_CENTER;
    std::string key = label.Text();
    // The separator keeps text and numbers apart: without it, "A1" at 2 points and "A" at 12
    // points would both begin with "A12". The key holds what shapes the mask; colour is missing
    // because it is applied at drawing time, so a label that changes colour keeps its mask.
    key += '\0';
    key += std::to_string(points) + ',' + std::to_string(wrap) + ',' + std::to_string(align) + (label.bold ? "b" : "r");
    if (auto it = texts.find(key); it != texts.end()) {
      // Marks the mask as used, which saves it from being erased at the end of this frame.
      it->second.frame = frame;
      return &it->second.mask;
    }
    TTF_Font* font = FontFor(label.bold, points);
    if (!font) return nullptr;
    // Alignment is a setting of the font, and labels of the same size share one font, so it is set
    // again before each rendering.
    TTF_SetFontWrappedAlign(font, align);
    // Rendered in white because only the alpha is kept. A wrap width of 0 breaks lines at newlines
    // only.
    SDL_Surface* rendered = TTF_RenderUTF8_Blended_Wrapped(font, label.Text().c_str(), SDL_Color{255, 255, 255, 255},
                                                           static_cast<Uint32>(wrap));
    if (!rendered) {
      if (!renderFailureSaid) {
        renderFailureSaid = true;
        Log::Warning(std::string("a text label could not be drawn (") + TTF_GetError() + ")");
      }
      return nullptr;
    }
    // Converting to a known format guarantees that alpha sits in the top byte of each 32-bit
    // pixel, where the copy below takes it from.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (!argb) return nullptr;
    // The entry is made only once rendering has succeeded, so a failed label is tried again in the
    // next frame instead of leaving an empty mask.
    CachedText& entry = texts[key];
    entry.frame = frame;
    entry.mask.w = argb->w;
    entry.mask.h = argb->h;
    entry.mask.alpha.resize(static_cast<size_t>(argb->w) * argb->h);
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
      // Surface rows may be padded, so they are stepped by pitch in bytes and not by width.
      const auto* src = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
      for (int x = 0; x < argb->w; ++x)
        entry.mask.alpha[static_cast<size_t>(y) * argb->w + x] = static_cast<uint8_t>(src[x] >> 24);
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return &entry.mask;
  }

  // --- UI ---------------------------------------------------------------------------------

  void DrawImage(PixelBuffer& dst, const PixelRect& clip, const Affine2& map, const SceneObject& o,
                 const UIImage& image, Vec2 lo, Vec2 hi, float opacity) {
    Color color = image.Color();
    color.a *= opacity;
    const bool ellipse = image.shape == UIImage::Shape::Circle;
    // The outline is a larger copy of the shape drawn first, so an opaque image leaves just its
    // rim showing. It fades with the image, and it surrounds the full rectangle even when the
    // image is partly filled.
    if (const auto* outline = o.GetComponent<OutlineEffect>(); outline && outline->Enabled() && outline->Width() > 0) {
      const float w = outline->Width();
      Color oc = outline->color;
      oc.a *= color.a;
      FillShape(dst, clip, map, {lo - Vec2{w, w}, hi + Vec2{w, w}, ellipse}, oc);
    }
    Shape shape{lo, hi, ellipse};
    if (image.type == UIImage::Type::Filled) {
      shape.amount = image.FillAmount();
      shape.fill = image.fillMethod == UIImage::FillMethod::Horizontal ? Fill::Horizontal
                   : image.fillMethod == UIImage::FillMethod::Vertical ? Fill::Vertical
                                                                       : Fill::Radial;
    }
    FillShape(dst, clip, map, shape, color);
  }

  void DrawText(PixelBuffer& dst, const PixelRect& clip, const Affine2& map, const TextLabel& label, Vec2 lo, Vec2 hi,
                float opacity) {
    if (label.Text().empty() || label.FontSize() <= 0 || textUnavailable) return;
    Color color = label.Color();
    color.a *= opacity;
    if (color.a <= 0) return;
    // Text is rendered at the size it will have on screen rather than enlarged from a fixed size,
    // which keeps it sharp.
    const float wanted = label.FontSize() * map.PixelsPerUnit();
    if (!(wanted >= 2)) return;  // too small to read
    const int points = static_cast<int>(std::lround(std::min(wanted, 400.f)));
    // A 30-unit font at 2 pixels a unit is rendered at 60 points, so a texel is 0.5 units wide.
    // Above the limit of 400 the texels grow instead: 300 units at 2 pixels a unit wants 600, gets
    // 400, and each texel covers 0.75 units.
    const float unit = label.FontSize() / points;  // local units per texel
    const float width = hi.x - lo.x;
    // The wrap width is counted in texels: a rectangle 200 units wide with texels of 0.5 wraps at
    // 400. A rectangle without width does not wrap.
    const int wrap = width > 0 ? static_cast<int>(std::min(width / unit, 8192.f)) : 0;
    const Mask* mask = TextMask(label, points, wrap);
    if (!mask) return;
    const float textW = mask->w * unit, textH = mask->h * unit;
    float left = (lo.x + hi.x - textW) / 2;
    if (label.alignment == TextLabel::Alignment::Left) left = lo.x;
    if (label.alignment == TextLabel::Alignment::Right) left = hi.x - textW;
    // Centred vertically on the rectangle, so text that is too tall sticks out equally above and
    // below.
    const float top = (lo.y + hi.y + textH) / 2;
    DrawMask(dst, clip, map, *mask, {left, top}, unit, color);
  }

  // Particles as discs in their system's local plane, over the element's own image and text.
  void DrawParticles(PixelBuffer& dst, const PixelRect& clip, const Affine2& map, const ParticleSystem& system,
                     float opacity) {
    for (const ParticleSystem::Particle& p : system.Particles()) {
      Color color = p.color;
      color.a = system.DrawnAlpha(p) * opacity;
      // Only x and y of the position are used here; in a canvas, particles are flat.
      const Vec2 half{p.size * 0.5f, p.size * 0.5f}, at{p.position.x, p.position.y};
      FillShape(dst, clip, map, {at - half, at + half, true}, color);
    }
  }

  void DrawElement(PixelBuffer& dst, const PixelRect& clip, const CanvasFit& fit, const SceneObject& o,
                   const Xform& placement, float opacity) {
    // Opacity multiplies down the tree: a group at 0.5 inside another at 0.5 shows its content at
    // a quarter.
    if (const auto* group = o.GetComponent<CanvasGroup>(); group && group->Enabled()) opacity *= group->Opacity();
    if (opacity <= 0) return;  // nothing below can show
    // An object without a rectangle draws no image or text, but its placement still carries its
    // children.
    if (const auto* rect = o.GetComponent<LayoutRect>()) {
      const Affine2 map = ToPixels(placement, fit);
      const Vec2 lo = rect->RectMin(), hi = rect->RectMax();
      if (const auto* image = o.GetComponent<UIImage>(); image && image->Enabled())
        DrawImage(dst, clip, map, o, *image, lo, hi, opacity);
      if (const auto* label = o.GetComponent<TextLabel>(); label && label->Enabled())
        DrawText(dst, clip, map, *label, lo, hi, opacity);
    }
    if (const auto* particles = o.GetComponent<ParticleSystem>(); particles && particles->Enabled())
      DrawParticles(dst, clip, ToPixels(placement, fit), *particles, opacity);
    // Children come after their parent and in their own order, so later siblings cover earlier
    // ones.
    for (const auto& child : o.Children())
      if (child->ActiveSelf()) DrawElement(dst, clip, fit, *child, Compose(placement, LocalOf(*child)), opacity);
  }

  // --- World ------------------------------------------------------------------------------

  struct Scene {
    // What one walk over the active objects finds, gathered before any drawing so that each kind
    // can be sorted and drawn in its turn.
    std::vector<const Canvas*> canvases;
    const Camera* camera = nullptr;
    std::vector<const RendererBase*> renderers;
    std::vector<const ParticleSystem*> particles;
    std::vector<const Light*> lights;
    float vignette = 0, fringe = 0;
  };

  // The flag is passed by value: meeting a canvas affects the remaining components of this object
  // and everything below it, but not its siblings.
  void Collect(const SceneObject& o, bool inCanvas, Scene& scene) {
    for (const auto& c : o.Components()) {
      if (c->IsDestroyed() || !c->Enabled()) continue;
      if (auto* canvas = dynamic_cast<const Canvas*>(c.get())) {
        // Just the outermost canvases are listed, because DrawElement reaches nested ones through
        // their parents; listing those too would draw them twice.
        if (!inCanvas) scene.canvases.push_back(canvas);
        inCanvas = true;
      } else if (auto* camera = dynamic_cast<const Camera*>(c.get())) {
        // The first enabled camera in tree order is the one used.
        if (!scene.camera) scene.camera = camera;
      } else if (auto* renderer = dynamic_cast<const RendererBase*>(c.get())) {
        scene.renderers.push_back(renderer);
      } else if (auto* system = dynamic_cast<const ParticleSystem*>(c.get())) {
        // Systems inside a canvas are drawn by DrawElement together with their element.
        if (!inCanvas) scene.particles.push_back(system);
      } else if (auto* light = dynamic_cast<const Light*>(c.get())) {
        if (!inCanvas) scene.lights.push_back(light);
      } else if (auto* volume = dynamic_cast<const PostProcessVolume*>(c.get())) {
        if (volume->isGlobal) {
          // Several global volumes add up, each by its weight; Draw limits the sums to [0, 1]
          // before using them.
          const float w = Unit(volume->Weight());
          scene.vignette += w * volume->vignette;
          scene.fringe += w * volume->chromaticAberration;
        }
      }
    }
    for (const auto& child : o.Children())
      if (child->ActiveSelf()) Collect(*child, inCanvas, scene);
  }

  void DrawWorld(PixelBuffer& dst, const PixelRect& clip, const Camera& camera,
                 std::vector<const RendererBase*>& renderers) {
    const CanvasFit fit = FitCanvas(Canvas::kReferenceSize, dst.Width(), dst.Height());
    // Sorting order alone decides what covers what, not depth. The stable sort keeps objects of
    // equal order in tree order, so they do not flicker between frames.
    std::stable_sort(renderers.begin(), renderers.end(),
                     [](const RendererBase* a, const RendererBase* b) { return a->sortingOrder < b->sortingOrder; });
    for (const RendererBase* r : renderers) {
      const SceneObject& o = r->Owner();
      auto project = [&](Vec3 local) {
        const Vec3 v = camera.WorldToViewportPoint(o.TransformPoint(local));
        return std::make_pair(
            fit.ToPixels({(v.x - 0.5f) * Canvas::kReferenceSize.x, (v.y - 0.5f) * Canvas::kReferenceSize.y}), v.z);
      };
      const auto [p0, depth] = project({0, 0, 0});
      // The whole object is kept or skipped by the depth of its origin; it is not cut at the clip
      // planes.
      if (depth < camera.nearClip || depth > camera.farClip) continue;
      // Projecting the origin and the tips of two unit axes gives an affine map for the object's
      // plane. With the origin at pixel (100, 100), x at (110, 100) and y at (100, 90), a unit is
      // 10 pixels and y points up. Perspective changes the size of the object but not its shape.
      const Vec2 px = project({1, 0, 0}).first, py = project({0, 1, 0}).first;
      const Affine2 map{px.x - p0.x, py.x - p0.x, p0.x, px.y - p0.y, py.y - p0.y, p0.y};

      Color color;
      Vec2 half{0.5f, 0.5f};
      bool ellipse = false;
      const MaterialPropertyBlock& block = r->PropertyBlock();
      if (auto* capsule = dynamic_cast<const CapsuleRenderer*>(r)) {
        DrawCapsule(dst, clip, map, *capsule);
        continue;
      }
      if (auto* sprite = dynamic_cast<const SpriteRenderer*>(r)) {
        color = sprite->Color();
        // For a sprite the property block tints the sprite's own colour, whereas for a mesh below
        // it replaces the material's.
        if (block.HasColor(kColorProperty)) color = Times(color, block.GetColor(kColorProperty));
        half = sprite->size * 0.5f;
        ellipse = sprite->shape == SpriteRenderer::Shape::Circle;
      } else if (auto* mesh = dynamic_cast<const MeshRenderer*>(r)) {
        // A mesh appears as a unit square in its local x-y plane, in one flat colour.
        if (block.HasColor(kColorProperty))
          color = block.GetColor(kColorProperty);
        else if (mesh->Material())
          color = mesh->Material()->color;
        else
          continue;  // nothing to draw it with
      } else {
        continue;
      }
      if (const auto* outline = o.GetComponent<OutlineEffect>();
          outline && outline->Enabled() && outline->Width() > 0) {
        const float w = outline->Width();
        Color oc = outline->color;
        oc.a *= Unit(color.a);
        FillShape(dst, clip, map, {half * -1.f - Vec2{w, w}, half + Vec2{w, w}, ellipse}, oc);
      }
      FillShape(dst, clip, map, {half * -1.f, half, ellipse}, color);
    }
  }

  // A capsule from the origin along +y, over its outline.
  void DrawCapsule(PixelBuffer& dst, const PixelRect& clip, const Affine2& map, const CapsuleRenderer& capsule) {
    // A negative length counts as 0, which leaves a disc of the given radius.
    const float r = capsule.radius, length = std::max(0.f, capsule.length);
    if (!(r > 0)) return;
    Color color = capsule.color;
    if (const MaterialPropertyBlock& block = capsule.PropertyBlock(); block.HasColor(kColorProperty))
      color = Times(color, block.GetColor(kColorProperty));
    // The rectangle reaches a radius beyond both ends, so the cap centres fall on the origin and
    // on (0, length). With radius 1 and length 4 it is 2 wide and 6 high, and its caps are centred
    // at y = 0 and y = 4.
    const Vec2 lo{-r, -r}, hi{r, length + r};
    if (capsule.outlineWidth > 0) {
      const float w = capsule.outlineWidth;
      Color oc = capsule.outlineColor;
      oc.a *= Unit(color.a);
      // Growing all sides by the same width keeps the cap centres where they are and enlarges the
      // radius, so the rim is equally wide all round.
      Shape outline{lo - Vec2{w, w}, hi + Vec2{w, w}};
      outline.stadium = true;
      FillShape(dst, clip, map, outline, oc);
    }
    Shape body{lo, hi};
    body.stadium = true;
    FillShape(dst, clip, map, body, color);
  }

  // Lights as a soft glow added over the world: strongest at the light, fading out at its range.
  void DrawLights(PixelBuffer& dst, const PixelRect& clip, const Camera& camera,
                  const std::vector<const Light*>& lights) {
    const CanvasFit fit = FitCanvas(Canvas::kReferenceSize, dst.Width(), dst.Height());
    // The range is measured along the camera's right axis, which is seen without foreshortening,
    // so the projected length is the glow's true radius whichever way the camera looks.
    const Vec3 right = camera.Owner().Rotation().Rotate({1, 0, 0});
    auto toPixels = [&](Vec3 world) { return WorldToPixels(camera, fit, world); };
    for (const Light* light : lights) {
      const float strength = Unit(light->Intensity() * light->color.a) * 0.85f;
      if (strength <= 0 || !(light->range > 0)) continue;
      const Vec3 at = light->Owner().Position();
      const auto [centre, depth] = toPixels(at);
      if (depth < camera.nearClip || depth > camera.farClip) continue;
      const float radius = (toPixels(at + right * light->range).first - centre).Length();
      // Glows smaller than a pixel are skipped, and so are NaN and infinite radii, which must not
      // reach the conversions to int below.
      if (!(radius >= 1) || !std::isfinite(radius)) continue;
      const int x0 = std::max(clip.x0, static_cast<int>(std::floor(centre.x - radius)));
      const int x1 = std::min(clip.x1, static_cast<int>(std::ceil(centre.x + radius)));
      const int y0 = std::max(clip.y0, static_cast<int>(std::floor(centre.y - radius)));
      const int y1 = std::min(clip.y1, static_cast<int>(std::ceil(centre.y + radius)));
      const float rgb[3] = {Unit(light->color.r) * 255, Unit(light->color.g) * 255, Unit(light->color.b) * 255};
      const float inv = 1 / radius;
      for (int y = y0; y < y1; ++y) {
        uint8_t* row = dst.Data() + static_cast<size_t>(y) * dst.Width() * 4;
        const float dy = (y + 0.5f - centre.y) * inv;
        for (int x = x0; x < x1; ++x) {
          const float dx = (x + 0.5f - centre.x) * inv;
          const float d2 = dx * dx + dy * dy;
          if (d2 >= 1) continue;
          const float fall = 1 - std::sqrt(d2);
          // The squared fall-off makes the glow gather at its centre: halfway to the edge a
          // quarter of the strength is left, and at the edge it reaches 0 without a visible rim.
          const float a = strength * fall * fall;
          uint8_t* p = row + x * 4;
          // Light is added rather than blended, so it brightens what is there and stops at 255;
          // the alpha channel is not touched.
          for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(std::min(255.f, p[i] + rgb[i] * a));
        }
      }
    }
  }

  // World particles face the camera: a disc of the particle's size at its projected centre.
  void DrawWorldParticles(PixelBuffer& dst, const PixelRect& clip, const Camera& camera,
                          const std::vector<const ParticleSystem*>& systems) {
    const CanvasFit fit = FitCanvas(Canvas::kReferenceSize, dst.Width(), dst.Height());
    const Vec3 right = camera.Owner().Rotation().Rotate({1, 0, 0});
    auto toPixels = [&](Vec3 world) { return WorldToPixels(camera, fit, world); };
    for (const ParticleSystem* system : systems) {
      const SceneObject& o = system->Owner();
      for (const ParticleSystem::Particle& p : system->Particles()) {
        const Vec3 world = o.TransformPoint(p.position);
        const auto [centre, depth] = toPixels(world);
        if (depth < camera.nearClip || depth > camera.farClip) continue;
        // The object's scale moves its particles but does not enlarge them: the radius comes from
        // the particle's own size in world units.
        const float radius = (toPixels(world + right * (p.size * 0.5f)).first - centre).Length();
        Color color = p.color;
        color.a = system->DrawnAlpha(p);
        // The map only moves the disc, since centre and radius are already in pixels.
        const Affine2 map{1, 0, centre.x, 0, 1, centre.y};
        FillShape(dst, clip, map, {{-radius, -radius}, {radius, radius}, true}, color);
      }
    }
  }

  void Draw(const Engine& engine, PixelBuffer& dst) {
    // Counted up before anything is drawn, so masks used in this frame carry a number that differs
    // from all older ones.
    ++frame;

    const CanvasFit worldFit = FitCanvas(Canvas::kReferenceSize, dst.Width(), dst.Height());
    const PixelRect area = CanvasArea(worldFit, dst.Width(), dst.Height());
    // The bars are painted only where the picture leaves some of the target free; otherwise the
    // background below covers everything.
    if (area.x0 > 0 || area.y0 > 0 || area.x1 < dst.Width() || area.y1 < dst.Height()) dst.Fill(options.bars);
    if (area.x1 > area.x0) {
      // One row is set pixel by pixel and then copied to the others, which is faster than setting
      // each pixel.
      for (int x = area.x0; x < area.x1; ++x) dst.Set(x, area.y0, options.background);
      const uint8_t* first = dst.Data() + (static_cast<size_t>(area.y0) * dst.Width() + area.x0) * 4;
      const size_t bytes = static_cast<size_t>(area.x1 - area.x0) * 4;
      for (int y = area.y0 + 1; y < area.y1; ++y)
        std::memcpy(dst.Data() + (static_cast<size_t>(y) * dst.Width() + area.x0) * 4, first, bytes);
    }

    Scene scene;
    for (const auto& root : engine.Roots())
      if (root->ActiveSelf()) Collect(*root, false, scene);
    // Without a camera the world is left out and the canvases are still drawn. Lights come after
    // the renderers and before the particles, so they brighten the former but not the latter.
    if (scene.camera) {
      DrawWorld(dst, area, *scene.camera, scene.renderers);
      DrawLights(dst, area, *scene.camera, scene.lights);
      DrawWorldParticles(dst, area, *scene.camera, scene.particles);
    }

    std::stable_sort(scene.canvases.begin(), scene.canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (const Canvas* canvas : scene.canvases) {
      // Canvases may have different reference sizes, so each gets its own fit and its own clip
      // area.
      const CanvasFit fit = FitCanvas(canvas->referenceSize, dst.Width(), dst.Height());
      DrawElement(dst, CanvasArea(fit, dst.Width(), dst.Height()), fit, canvas->Owner(), Xform{}, 1);
    }
    // Runs last and therefore affects the interface as well as the world.
    PostProcess(dst, area, Unit(scene.vignette), Unit(scene.fringe));

    // Labels that were hidden or changed their text or size lose their old masks here, which keeps
    // the cache from growing while a label counts or scales.
    std::erase_if(texts, [this](const auto& entry) { return entry.second.frame != frame; });
  }
};

Renderer::Renderer(RendererOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
// Defined here because destroying the unique_ptr needs the complete Impl type.
Renderer::~Renderer() = default;
void Renderer::Draw(const Engine& engine, PixelBuffer& target) { impl_->Draw(engine, target); }
bool Renderer::TextUnavailable() const { return impl_->textUnavailable; }

}  // namespace procession
