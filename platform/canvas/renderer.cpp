#include "platform/canvas/renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>
#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/canvas/outline.h"
#include "platform/canvas/particle_system.h"
#include "platform/canvas/postprocess.h"
#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"
#include "platform/io/assets.h"
#include "platform/io/output_file.h"
#include "platform/io/settings.h"

namespace procession {

// ---------------------------------------------------------------------------------------------
// Pixel buffer and PNG

void PixelBuffer::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  bytes_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
}

Rgba8 PixelBuffer::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  const uint8_t* p = &bytes_[(static_cast<size_t>(y) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void PixelBuffer::Set(int x, int y, Rgba8 c) {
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
  if (image.Width() <= 0 || image.Height() <= 0) {
    error = "cannot write '" + path + "': the image is empty";
    return false;
  }
  // Pictures are written often and read rarely: a light compression is worth its speed.
  stbi_write_png_compression_level = 2;
  std::vector<uint8_t> encoded;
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
  return file.Commit(error);
}

// ---------------------------------------------------------------------------------------------
// Geometry

CanvasFit FitCanvas(Vec2 referenceSize, int width, int height) {
  CanvasFit fit;
  fit.center = {width * 0.5f, height * 0.5f};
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
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec3 t;
};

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
  float a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + b * p.y + c, d * p.x + e * p.y + f}; }
  float Det() const { return a * e - b * d; }
  bool Invert(Affine2& out) const {
    const float det = Det();
    if (!std::isfinite(det) || std::abs(det) < 1e-12f) return false;
    const float k = 1 / det;
    out.a = e * k;
    out.b = -b * k;
    out.d = -d * k;
    out.e = a * k;
    out.c = -(out.a * c + out.b * f);
    out.f = -(out.d * c + out.e * f);
    return true;
  }
  float PixelsPerUnit() const { return std::sqrt(std::abs(Det())); }
};

Affine2 ToPixels(const Xform& x, const CanvasFit& fit) {
  return {fit.scale * x.m[0][0],  fit.scale * x.m[0][1],  fit.center.x + fit.scale * x.t.x,
          -fit.scale * x.m[1][0], -fit.scale * x.m[1][1], fit.center.y - fit.scale * x.t.y};
}

// The pixels that may be drawn: [x0, x1) x [y0, y1).
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

PixelRect CanvasArea(const CanvasFit& fit, int width, int height) {
  auto clampTo = [](float v, int hi) {
    return static_cast<int>(std::lround(std::clamp(v, 0.f, static_cast<float>(hi))));
  };
  return {clampTo(fit.center.x - fit.size.x / 2, width), clampTo(fit.center.y - fit.size.y / 2, height),
          clampTo(fit.center.x + fit.size.x / 2, width), clampTo(fit.center.y + fit.size.y / 2, height)};
}

// The walk from a layout rectangle up to the canvas it belongs to: the root and the placement of
// the rectangle's local plane in the root's space.
const SceneObject* UiRoot(const SceneObject& o) {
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
  for (const SceneObject* p = &o; p && p != &root; p = p->Parent()) x = Compose(LocalOf(*p), x);
  return x;
}

// A world point's pixel through the camera whose view fills the canvas area, and its depth.
std::pair<Vec2, float> WorldToPixels(const Camera& camera, const CanvasFit& fit, Vec3 world) {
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

struct Shape {
  Vec2 lo, hi;  // the rectangle in local units
  bool ellipse = false;
  Fill fill = Fill::None;
  float amount = 1;
  bool stadium = false;  // the rectangle with its short sides rounded off (a capsule)
};

bool Inside(const Shape& s, Vec2 p) {
  if (p.x < s.lo.x || p.x >= s.hi.x || p.y < s.lo.y || p.y >= s.hi.y) return false;
  const float cx = (s.lo.x + s.hi.x) / 2, cy = (s.lo.y + s.hi.y) / 2;
  if (s.stadium) {
    // Within half the short side of the segment joining the two cap centres.
    const float w = s.hi.x - s.lo.x, h = s.hi.y - s.lo.y, r = std::min(w, h) / 2;
    const float dx = std::max(0.f, std::abs(p.x - cx) - (w / 2 - r)),
                dy = std::max(0.f, std::abs(p.y - cy) - (h / 2 - r));
    return dx * dx + dy * dy <= r * r;
  }
  if (s.ellipse) {
    const float dx = (p.x - cx) / ((s.hi.x - s.lo.x) / 2), dy = (p.y - cy) / ((s.hi.y - s.lo.y) / 2);
    if (dx * dx + dy * dy > 1) return false;
  }
  switch (s.fill) {
    case Fill::None: return true;
    case Fill::Horizontal: return p.x - s.lo.x < s.amount * (s.hi.x - s.lo.x);
    case Fill::Vertical: return p.y - s.lo.y < s.amount * (s.hi.y - s.lo.y);
    case Fill::Radial: {
      // Clockwise from the top: the angle from +y towards +x.
      float angle = std::atan2(p.x - cx, p.y - cy);
      if (angle < 0) angle += 2 * kPi;
      return angle < s.amount * 2 * kPi;
    }
  }
  return true;
}

// Values stay within [0, 255], so adding a half and truncating rounds them. Unused where SSE2 blends.
[[maybe_unused]] inline uint8_t Round8(float v) { return static_cast<uint8_t>(v + 0.5f); }

inline void Blend(uint8_t* p, const float rgb[3], float alpha) {
#if defined(__SSE2__)
  // The four channels at once, alpha towards 255 as the colours towards rgb: each lane does the
  // scalar path's float operations in its order, so the bytes are the same.
  int32_t bytes;
  std::memcpy(&bytes, p, 4);
  const __m128i zero = _mm_setzero_si128();
  const __m128 in = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero));
  const __m128 target = _mm_setr_ps(rgb[0], rgb[1], rgb[2], 255);
  const __m128 out =
      _mm_add_ps(_mm_add_ps(in, _mm_mul_ps(_mm_sub_ps(target, in), _mm_set1_ps(alpha))), _mm_set1_ps(0.5f));
  const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(out), zero);
  bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, zero));
  std::memcpy(p, &bytes, 4);
#else
  for (int i = 0; i < 3; ++i) p[i] = Round8(p[i] + (rgb[i] - p[i]) * alpha);
  p[3] = Round8(p[3] + (255 - p[3]) * alpha);
#endif
}

// The pixel bounds of a local rectangle through `map`, within `clip`; false when empty.
bool Bounds(const Affine2& map, Vec2 lo, Vec2 hi, const PixelRect& clip, PixelRect& out) {
  const Vec2 c[4] = {map.Apply(lo), map.Apply({hi.x, lo.y}), map.Apply(hi), map.Apply({lo.x, hi.y})};
  float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
  for (const Vec2& p : c) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  auto cx = [&](float v) { return std::clamp(v, static_cast<float>(clip.x0), static_cast<float>(clip.x1)); };
  auto cy = [&](float v) { return std::clamp(v, static_cast<float>(clip.y0), static_cast<float>(clip.y1)); };
  out = {static_cast<int>(std::floor(cx(minX))), static_cast<int>(std::floor(cy(minY))),
         static_cast<int>(std::ceil(cx(maxX))), static_cast<int>(std::ceil(cy(maxY)))};
  return out.x0 < out.x1 && out.y0 < out.y1;
}

// Four samples a pixel: edges on whole pixels give exact coverage, others a smoothed edge.
constexpr float kSamples[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};

#if defined(__SSE2__)
// The count of samples a four-bit mask holds (a popcount without needing the instruction).
constexpr int kBitsSet[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
#endif

inline int Hits(const Shape& shape, const Affine2& inv, int x, int y) {
#if defined(__SSE2__)
  // The four samples at once, each lane doing Inside's float operations in its order (a NaN
  // passes or fails each test as it does there); the radial fill's angle stays scalar.
  if (shape.fill != Fill::Radial) {
    const Shape& s = shape;
    const __m128 sx = _mm_add_ps(_mm_set1_ps(static_cast<float>(x)), _mm_setr_ps(0.25f, 0.75f, 0.25f, 0.75f));
    const __m128 sy = _mm_add_ps(_mm_set1_ps(static_cast<float>(y)), _mm_setr_ps(0.25f, 0.25f, 0.75f, 0.75f));
    const __m128 px = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(inv.a), sx), _mm_mul_ps(_mm_set1_ps(inv.b), sy)),
                                 _mm_set1_ps(inv.c));
    const __m128 py = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(inv.d), sx), _mm_mul_ps(_mm_set1_ps(inv.e), sy)),
                                 _mm_set1_ps(inv.f));
    const __m128 lox = _mm_set1_ps(s.lo.x), loy = _mm_set1_ps(s.lo.y), hix = _mm_set1_ps(s.hi.x),
                 hiy = _mm_set1_ps(s.hi.y);
    __m128 out = _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(px, lox), _mm_cmpge_ps(px, hix)),
                           _mm_or_ps(_mm_cmplt_ps(py, loy), _mm_cmpge_ps(py, hiy)));
    const float cx = (s.lo.x + s.hi.x) / 2, cy = (s.lo.y + s.hi.y) / 2;
    const __m128 sign = _mm_set1_ps(-0.f), zero = _mm_setzero_ps();
    if (s.stadium) {
      const float w = s.hi.x - s.lo.x, h = s.hi.y - s.lo.y, r = std::min(w, h) / 2;
      const __m128 dx =
          _mm_max_ps(_mm_sub_ps(_mm_andnot_ps(sign, _mm_sub_ps(px, _mm_set1_ps(cx))), _mm_set1_ps(w / 2 - r)), zero);
      const __m128 dy =
          _mm_max_ps(_mm_sub_ps(_mm_andnot_ps(sign, _mm_sub_ps(py, _mm_set1_ps(cy))), _mm_set1_ps(h / 2 - r)), zero);
      const __m128 in = _mm_cmple_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_set1_ps(r * r));
      return kBitsSet[_mm_movemask_ps(_mm_andnot_ps(out, in))];
    }
    if (s.ellipse) {
      const __m128 dx = _mm_div_ps(_mm_sub_ps(px, _mm_set1_ps(cx)), _mm_set1_ps((s.hi.x - s.lo.x) / 2));
      const __m128 dy = _mm_div_ps(_mm_sub_ps(py, _mm_set1_ps(cy)), _mm_set1_ps((s.hi.y - s.lo.y) / 2));
      out = _mm_or_ps(out, _mm_cmpgt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_set1_ps(1)));
    }
    __m128 in = _mm_castsi128_ps(_mm_set1_epi32(-1));
    if (s.fill == Fill::Horizontal)
      in = _mm_cmplt_ps(_mm_sub_ps(px, lox), _mm_set1_ps(s.amount * (s.hi.x - s.lo.x)));
    else if (s.fill == Fill::Vertical)
      in = _mm_cmplt_ps(_mm_sub_ps(py, loy), _mm_set1_ps(s.amount * (s.hi.y - s.lo.y)));
    return kBitsSet[_mm_movemask_ps(_mm_andnot_ps(out, in))];
  }
#endif
  int hits = 0;
  for (const auto& s : kSamples) hits += Inside(shape, inv.Apply({x + s[0], y + s[1]}));
  return hits;
}

// An alpha mask (rendered text), `w` x `h` texels, row 0 at the top.
struct Mask {
  int w = 0, h = 0;
  std::vector<uint8_t> alpha;
  // Tells this mask from every other the renderer made, even one at the same address after this
  // one is gone; a mask's texels never change once it is made.
  uint64_t serial = 0;
  float Sample(float x, float y) const {  // texel units; texel centres at +0.5
    const float fx = x - 0.5f, fy = y - 0.5f;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const float ax = fx - ix, ay = fy - iy;
    auto at = [&](int i, int j) -> float {
      return (i < 0 || j < 0 || i >= w || j >= h) ? 0.f : alpha[static_cast<size_t>(j) * w + i] * (1 / 255.f);
    };
    return (at(ix, iy) * (1 - ax) + at(ix + 1, iy) * ax) * (1 - ay) +
           (at(ix, iy + 1) * (1 - ax) + at(ix + 1, iy + 1) * ax) * ay;
  }
};

// `count` pixels of one value: the first written, then doubled by copies.
inline void FillPixels(uint8_t* p, int count, const uint8_t pixel[4]) {
  if (count <= 0) return;
  std::memcpy(p, pixel, 4);
  for (int done = 1; done < count;) {
    const int n = std::min(done, count - done);
    std::memcpy(p + done * 4, p, static_cast<size_t>(n) * 4);
    done += n;
  }
}

// Blend of one colour at one alpha over every possible byte, per channel: Blend's own arithmetic,
// looked up, so a shape's interior comes out exactly as if each pixel were blended alone.
struct BlendTable {
  uint8_t out[4][256];
  bool constant = false;  // every input gives the same pixel (an opaque colour)

  void Build(const float rgb[3], float alpha) {
    constant = true;
    for (int v = 0; v < 256; ++v) {
      uint8_t p[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v),
                      static_cast<uint8_t>(v)};
      Blend(p, rgb, alpha);
      for (int i = 0; i < 4; ++i) {
        out[i][v] = p[i];
        constant = constant && p[i] == out[i][0];
      }
    }
  }
  void Apply(uint8_t* p, int count) const {
    if (constant) {
      const uint8_t pixel[4] = {out[0][0], out[1][0], out[2][0], out[3][0]};
      FillPixels(p, count, pixel);
      return;
    }
    if (count <= 0) return;
    // Flat art makes long runs of one pixel value under a shape: a pixel equal to the one before
    // takes the same output without the lookups.
    uint32_t lastIn, lastOut;
    auto lookUp = [this](uint32_t in) {
      uint8_t b[4];
      std::memcpy(b, &in, 4);
      for (int i = 0; i < 4; ++i) b[i] = out[i][b[i]];
      uint32_t result;
      std::memcpy(&result, b, 4);
      return result;
    };
    std::memcpy(&lastIn, p, 4);
    lastOut = lookUp(lastIn);
    int k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= count; k += 4, p += 16) {
      const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(four, _mm_set1_epi32(static_cast<int>(lastIn)))) == 0xffff) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_set1_epi32(static_cast<int>(lastOut)));
        continue;
      }
      for (int i = 0; i < 4; ++i) {
        uint32_t v;
        std::memcpy(&v, p + i * 4, 4);
        if (v != lastIn) lastIn = v, lastOut = lookUp(v);
        std::memcpy(p + i * 4, &lastOut, 4);
      }
    }
#endif
    for (; k < count; ++k, p += 4) {
      uint32_t v;
      std::memcpy(&v, p, 4);
      if (v != lastIn) lastIn = v, lastOut = lookUp(v);
      std::memcpy(p, &lastOut, 4);
    }
  }
};

// Shapes at least this many pixels in area blend their interior through a table.
constexpr int kTableArea = 1024;

// One thing to draw, recorded by the walk over the scene and drawn band by band.
struct DrawCommand {
  enum class Kind : uint8_t { Shape, Mask, Blit, Glow };
  Kind kind = Kind::Shape;
  PixelRect box;  // the pixels it may change, within its clip
  Affine2 inv;    // pixels to local units (Shape, Mask)
  Shape shape;
  float rgb[3] = {};
  float alpha = 0;
  int table = -1;  // its BlendTable (Shape)
  const Mask* mask = nullptr;
  uint64_t maskSerial = 0;   // the mask's, read where the mask itself may be gone (Mask, Blit)
  Vec2 topLeft;              // Mask: local position of the mask's top-left corner
  float unit = 1;            // Mask: local units per texel
  int blitX = 0, blitY = 0;  // Blit: the pixel under the mask's top-left texel
};

inline bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Whether two commands draw the same pixels: every field that reaches the rasteriser, floats
// compared bit for bit (a zero's sign or a NaN's payload counts), masks by serial. The table is
// left out: it is made from the colour and the alpha alone.
bool SameCommand(const DrawCommand& x, const DrawCommand& y) {
  const auto sameAffine = [](const Affine2& p, const Affine2& q) {
    return SameBits(p.a, q.a) && SameBits(p.b, q.b) && SameBits(p.c, q.c) && SameBits(p.d, q.d) && SameBits(p.e, q.e) &&
           SameBits(p.f, q.f);
  };
  const auto sameVec = [](Vec2 p, Vec2 q) { return SameBits(p.x, q.x) && SameBits(p.y, q.y); };
  const Shape &s = x.shape, &t = y.shape;
  return x.kind == y.kind && x.box.x0 == y.box.x0 && x.box.y0 == y.box.y0 && x.box.x1 == y.box.x1 &&
         x.box.y1 == y.box.y1 && sameAffine(x.inv, y.inv) && sameVec(s.lo, t.lo) && sameVec(s.hi, t.hi) &&
         s.ellipse == t.ellipse && s.fill == t.fill && SameBits(s.amount, t.amount) && s.stadium == t.stadium &&
         SameBits(x.rgb[0], y.rgb[0]) && SameBits(x.rgb[1], y.rgb[1]) && SameBits(x.rgb[2], y.rgb[2]) &&
         SameBits(x.alpha, y.alpha) && x.maskSerial == y.maskSerial && sameVec(x.topLeft, y.topLeft) &&
         SameBits(x.unit, y.unit) && x.blitX == y.blitX && x.blitY == y.blitY;
}

// Where along a pixel row's sample line a shape's convex part lies: the positions t (pixel x) whose
// local point passes every constraint a + b t >= 0 given to Keep.
struct RowInterval {
  double l = -HUGE_VAL, r = HUGE_VAL;
  void Keep(double a, double b) {
    if (b > 0)
      l = std::max(l, -a / b);
    else if (b < 0)
      r = std::min(r, -a / b);
    else if (a < 0)
      l = HUGE_VAL, r = -HUGE_VAL;
  }
  bool Empty() const { return !(l < r); }
};

// The convex part of `s` on the horizontal line y = ys: the rectangle, the ellipse, a linear fill
// and, for radial fills up to half, the wedge. Radial fills beyond half are this minus RadialGap.
RowInterval ConvexRow(const Shape& s, const Affine2& inv, double ys) {
  const double px0 = static_cast<double>(inv.b) * ys + inv.c, pxd = inv.a;
  const double py0 = static_cast<double>(inv.e) * ys + inv.f, pyd = inv.d;
  double hix = s.hi.x, hiy = s.hi.y;
  if (s.fill == Fill::Horizontal) hix = std::min(hix, s.lo.x + static_cast<double>(s.amount) * (s.hi.x - s.lo.x));
  if (s.fill == Fill::Vertical) hiy = std::min(hiy, s.lo.y + static_cast<double>(s.amount) * (s.hi.y - s.lo.y));
  RowInterval row;
  row.Keep(px0 - s.lo.x, pxd);
  row.Keep(hix - px0, -pxd);
  row.Keep(py0 - s.lo.y, pyd);
  row.Keep(hiy - py0, -pyd);
  const double cx = (static_cast<double>(s.lo.x) + s.hi.x) / 2, cy = (static_cast<double>(s.lo.y) + s.hi.y) / 2;
  if (s.ellipse && !row.Empty()) {
    const double rx = (static_cast<double>(s.hi.x) - s.lo.x) / 2, ry = (static_cast<double>(s.hi.y) - s.lo.y) / 2;
    const double ux = (px0 - cx) / rx, vx = pxd / rx, uy = (py0 - cy) / ry, vy = pyd / ry;
    const double a = vx * vx + vy * vy, b = ux * vx + uy * vy, c = ux * ux + uy * uy - 1;
    const double d = b * b - a * c;
    if (a > 0 && d >= 0) {
      const double root = std::sqrt(d);
      row.l = std::max(row.l, (-b - root) / a);
      row.r = std::min(row.r, (-b + root) / a);
    } else if (a > 0 || c > 0) {
      row.l = HUGE_VAL, row.r = -HUGE_VAL;
    }
  }
  if (s.stadium && !row.Empty()) {
    // The band between the caps' centres and the two caps: the hull of their intervals.
    const double w = static_cast<double>(s.hi.x) - s.lo.x, h = static_cast<double>(s.hi.y) - s.lo.y;
    const double r = std::min(w, h) / 2, ax = w / 2 - r, ay = h / 2 - r;
    RowInterval hull{HUGE_VAL, -HUGE_VAL};
    auto take = [&](const RowInterval& part) {
      if (part.Empty()) return;
      hull.l = std::min(hull.l, part.l);
      hull.r = std::max(hull.r, part.r);
    };
    RowInterval band = row;  // the rectangle keeps the short side; the long one ends at the caps
    if (ax > 0) {
      band.Keep(px0 - (cx - ax), pxd);
      band.Keep((cx + ax) - px0, -pxd);
      take(band);
    } else if (ay > 0) {
      band.Keep(py0 - (cy - ay), pyd);
      band.Keep((cy + ay) - py0, -pyd);
      take(band);
    }
    for (const double side : {-1.0, 1.0}) {  // the caps, centred ax (or ay) either side
      const double ux = (px0 - (cx + side * ax)) / r, vx = pxd / r, uy = (py0 - (cy + side * ay)) / r, vy = pyd / r;
      const double a = vx * vx + vy * vy, b = ux * vx + uy * vy, c = ux * ux + uy * uy - 1, d = b * b - a * c;
      if (a > 0 && d >= 0) take({std::max(row.l, (-b - std::sqrt(d)) / a), std::min(row.r, (-b + std::sqrt(d)) / a)});
    }
    row = hull;
  }
  if (s.fill == Fill::Radial && s.amount <= 0.5f && !row.Empty()) {
    // Clockwise from +y up to the angle A: x >= 0 and sin A y - cos A x > 0 about the centre.
    const double qx0 = px0 - cx, qy0 = py0 - cy, angle = s.amount * 2 * static_cast<double>(kPi);
    row.Keep(qx0, pxd);
    row.Keep(std::sin(angle) * qy0 - std::cos(angle) * qx0, std::sin(angle) * pyd - std::cos(angle) * pxd);
  }
  return row;
}

// The wedge a radial fill beyond half leaves open, from its angle A clockwise to the top.
RowInterval RadialGap(const Shape& s, const Affine2& inv, double ys) {
  const double px0 = static_cast<double>(inv.b) * ys + inv.c, pxd = inv.a;
  const double py0 = static_cast<double>(inv.e) * ys + inv.f, pyd = inv.d;
  const double cx = (static_cast<double>(s.lo.x) + s.hi.x) / 2, cy = (static_cast<double>(s.lo.y) + s.hi.y) / 2;
  const double qx0 = px0 - cx, qy0 = py0 - cy, angle = std::min(s.amount, 1.f) * 2 * static_cast<double>(kPi);
  RowInterval gap;
  gap.Keep(-qx0, -pxd);
  gap.Keep(std::cos(angle) * qx0 - std::sin(angle) * qy0, std::cos(angle) * pxd - std::sin(angle) * pyd);
  return gap;
}

// Pixels whose samples may touch [l, r): the outer margin takes rounding of the lines' ends.
inline void Touching(const RowInterval& iv, int& x0, int& x1) {
  constexpr double kMargin = 1;
  x0 = static_cast<int>(std::clamp(std::floor(iv.l - 0.75 - kMargin), -1e9, 1e9));
  x1 = static_cast<int>(std::clamp(std::floor(iv.r - 0.25 + kMargin) + 1, -1e9, 1e9));
}

// Draws the rows [y0, y1) of a shape: per row, the pixels its samples may touch are sampled, and
// the run between them whose pixels lie wholly inside is blended as one span.
void DrawShapeRows(PixelBuffer& dst, const DrawCommand& c, const BlendTable* table, int y0, int y1) {
  const Shape& s = c.shape;
  const bool gap = s.fill == Fill::Radial && s.amount > 0.5f;
  const float whole = c.alpha * 4 * 0.25f;
  for (int y = std::max(y0, c.box.y0); y < std::min(y1, c.box.y1); ++y) {
    uint8_t* row = dst.Data() + static_cast<size_t>(y) * dst.Width() * 4;
    const RowInterval top = ConvexRow(s, c.inv, y + 0.25), bottom = ConvexRow(s, c.inv, y + 0.75);
    if (top.Empty() && bottom.Empty()) continue;
    RowInterval outer{std::min(top.l, bottom.l), std::max(top.r, bottom.r)};
    if (top.Empty()) outer = bottom;
    if (bottom.Empty()) outer = top;
    int o0, o1;
    Touching(outer, o0, o1);
    o0 = std::max(o0, c.box.x0);
    o1 = std::min(o1, c.box.x1);
    // Interior spans, at most two: whole pixels between the sample lines' inner ends.
    int spans[2][2] = {{0, 0}, {0, 0}};
    int count = 0;
    if (!top.Empty() && !bottom.Empty()) {
      constexpr double kInner = 0.01;
      const double l = std::max(top.l, bottom.l) + kInner, r = std::min(top.r, bottom.r) - kInner;
      int i0 = static_cast<int>(std::clamp(std::ceil(l - 0.25), -1e9, 1e9));
      int i1 = static_cast<int>(std::clamp(std::floor(r - 0.75) + 1, -1e9, 1e9));
      i0 = std::max(i0, o0);
      i1 = std::min(i1, o1);
      if (i0 < i1) {
        spans[count][0] = i0, spans[count][1] = i1, ++count;
        if (gap) {
          const RowInterval g0 = RadialGap(s, c.inv, y + 0.25), g1 = RadialGap(s, c.inv, y + 0.75);
          if (!g0.Empty() || !g1.Empty()) {
            RowInterval g{std::min(g0.l, g1.l), std::max(g0.r, g1.r)};
            if (g0.Empty()) g = g1;
            if (g1.Empty()) g = g0;
            int g0x, g1x;
            Touching(g, g0x, g1x);
            count = 0;
            if (i0 < std::min(i1, g0x)) spans[count][0] = i0, spans[count][1] = std::min(i1, g0x), ++count;
            if (std::max(i0, g1x) < i1) spans[count][0] = std::max(i0, g1x), spans[count][1] = i1, ++count;
          }
        }
      }
    }
    // Each span's end pixels are checked with the samples themselves; the shape is convex along
    // the span, so the pixels between are whole too.
    for (int k = 0; k < count; ++k) {
      int& a = spans[k][0];
      int& b = spans[k][1];
      while (a < b && Hits(s, c.inv, a, y) != 4) ++a;
      while (b > a && Hits(s, c.inv, b - 1, y) != 4) --b;
    }
    auto edges = [&](int from, int to) {
      for (int x = from; x < to; ++x)
        if (const int hits = Hits(s, c.inv, x, y)) Blend(row + x * 4, c.rgb, c.alpha * hits * 0.25f);
    };
    int x = o0;
    for (int k = 0; k < count; ++k) {
      const int a = spans[k][0], b = spans[k][1];
      if (a >= b) continue;
      edges(x, a);
      if (table) {
        table->Apply(row + a * 4, b - a);
      } else {
        for (int i = a; i < b; ++i) Blend(row + i * 4, c.rgb, whole);
      }
      x = b;
    }
    edges(x, o1);
  }
}

void DrawMaskRows(PixelBuffer& dst, const DrawCommand& c, int y0, int y1) {
  const Mask& mask = *c.mask;
  for (int y = std::max(y0, c.box.y0); y < std::min(y1, c.box.y1); ++y) {
    uint8_t* row = dst.Data() + static_cast<size_t>(y) * dst.Width() * 4;
    for (int x = c.box.x0; x < c.box.x1; ++x) {
      const Vec2 p = c.inv.Apply({x + 0.5f, y + 0.5f});
      const float tx = (p.x - c.topLeft.x) / c.unit, ty = (c.topLeft.y - p.y) / c.unit;
      if (!(tx > -1 && ty > -1 && tx < mask.w + 1 && ty < mask.h + 1)) continue;
      const float a = mask.Sample(tx, ty);
      if (a > 0) Blend(row + x * 4, c.rgb, c.alpha * a);
    }
  }
}

void BlitMaskRows(PixelBuffer& dst, const DrawCommand& c, int y0, int y1) {
  const Mask& mask = *c.mask;
  for (int y = std::max(y0, c.box.y0); y < std::min(y1, c.box.y1); ++y) {
    uint8_t* row = dst.Data() + static_cast<size_t>(y) * dst.Width() * 4;
    const uint8_t* texels = mask.alpha.data() + static_cast<size_t>(y - c.blitY) * mask.w + (c.box.x0 - c.blitX);
    for (int x = c.box.x0; x < c.box.x1; ++x) {
#if defined(__SSE2__)
      // Most of a label's box is the space between its glyphs: sixteen empty texels at a time.
      while (x + 16 <= c.box.x1 && _mm_movemask_epi8(_mm_cmpeq_epi8(
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + (x - c.box.x0))),
                                       _mm_setzero_si128())) == 0xffff)
        x += 16;
      if (x >= c.box.x1) break;
#endif
      if (const uint8_t a = texels[x - c.box.x0]) Blend(row + x * 4, c.rgb, c.alpha * (a * (1 / 255.f)));
    }
  }
}

// A light's glow, added over what is there: strongest at its centre, gone at its radius.
void GlowRows(PixelBuffer& dst, const DrawCommand& c, int y0, int y1) {
  const Vec2 centre = c.topLeft;
  const float inv = 1 / c.unit;
  for (int y = std::max(y0, c.box.y0); y < std::min(y1, c.box.y1); ++y) {
    uint8_t* row = dst.Data() + static_cast<size_t>(y) * dst.Width() * 4;
    const float dy = (y + 0.5f - centre.y) * inv;
    for (int x = c.box.x0; x < c.box.x1; ++x) {
      const float dx = (x + 0.5f - centre.x) * inv;
      const float d2 = dx * dx + dy * dy;
      if (d2 >= 1) continue;
      const float fall = 1 - std::sqrt(d2);
      const float a = c.alpha * fall * fall;
      uint8_t* p = row + x * 4;
      for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(std::min(255.f, p[i] + c.rgb[i] * a));
    }
  }
}

// What a frame draws, in order. The walk over the scene records it on the calling thread (fonts
// and the text cache are used only there); bands of rows are then drawn from it independently, so
// any split into bands gives the same bytes. Masks are the renderer's cached text, kept until the
// frame is drawn.
class DrawList {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  void Reset(int width, int height) {
    width_ = width;
    height_ = height;
    commands_.clear();
    ++frame_;
    if (tables_.size() >= kKeptTables) ForgetOldTables();
  }

  // Whether this list draws the same pixels as `other` (same size, same commands in order). The
  // masks of `other` need not exist any more: only their serials are compared.
  bool SameAs(const std::vector<DrawCommand>& other) const {
    return commands_.size() == other.size() &&
           std::equal(commands_.begin(), commands_.end(), other.begin(), SameCommand);
  }
  const std::vector<DrawCommand>& Commands() const { return commands_; }

  void FillShape(const PixelRect& clip, const Affine2& map, const Shape& shape, Color color) {
    DrawCommand c;
    c.alpha = Unit(color.a);
    if (c.alpha <= 0 || !(shape.hi.x > shape.lo.x) || !(shape.hi.y > shape.lo.y)) return;
    if (shape.fill != Fill::None && shape.amount <= 0) return;
    if (!map.Invert(c.inv) || !Bounds(map, shape.lo, shape.hi, clip, c.box)) return;
    SetColour(c, color);
    c.shape = shape;
    if ((c.box.x1 - c.box.x0) * (c.box.y1 - c.box.y0) >= kTableArea) c.table = TableFor(c.rgb, c.alpha * 4 * 0.25f);
    commands_.push_back(c);
  }

  // `mask` with its top-left corner at local `topLeft`, each texel `unit` local units wide.
  void DrawMask(const PixelRect& clip, const Affine2& map, const Mask& mask, Vec2 topLeft, float unit, Color color) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Mask;
    c.alpha = Unit(color.a);
    if (c.alpha <= 0 || mask.w <= 0 || mask.h <= 0 || !(unit > 0)) return;
    const Vec2 lo{topLeft.x, topLeft.y - mask.h * unit}, hi{topLeft.x + mask.w * unit, topLeft.y};
    if (!map.Invert(c.inv) || !Bounds(map, lo, hi, clip, c.box)) return;
    SetColour(c, color);
    c.mask = &mask;
    c.maskSerial = mask.serial;
    c.topLeft = topLeft;
    c.unit = unit;
    commands_.push_back(c);
  }

  // `mask` texel for pixel, its top-left texel on pixel (x, y).
  void BlitMask(const PixelRect& clip, const Mask& mask, int x, int y, Color color) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Blit;
    c.alpha = Unit(color.a);
    if (c.alpha <= 0 || mask.w <= 0 || mask.h <= 0) return;
    c.box = {std::max(clip.x0, x), std::max(clip.y0, y), std::min(clip.x1, x + mask.w), std::min(clip.y1, y + mask.h)};
    if (c.box.x0 >= c.box.x1 || c.box.y0 >= c.box.y1) return;
    SetColour(c, color);
    c.mask = &mask;
    c.maskSerial = mask.serial;
    c.blitX = x;
    c.blitY = y;
    commands_.push_back(c);
  }

  // A glow of `rgb` at `strength` around `centre` (pixels), out to `radius` pixels.
  void Glow(const PixelRect& clip, Vec2 centre, float radius, float strength, const float rgb[3]) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Glow;
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !(radius > 0) || !std::isfinite(radius)) return;
    // Cut to the clip before counting in ints: a far light or a huge range would not fit one.
    auto cut = [](float v, int lo, int hi) { return std::clamp(v, static_cast<float>(lo), static_cast<float>(hi)); };
    c.box = {static_cast<int>(std::floor(cut(centre.x - radius, clip.x0, clip.x1))),
             static_cast<int>(std::floor(cut(centre.y - radius, clip.y0, clip.y1))),
             static_cast<int>(std::ceil(cut(centre.x + radius, clip.x0, clip.x1))),
             static_cast<int>(std::ceil(cut(centre.y + radius, clip.y0, clip.y1)))};
    if (c.box.x0 >= c.box.x1 || c.box.y0 >= c.box.y1) return;
    c.topLeft = centre;
    c.unit = radius;
    c.alpha = strength;
    std::copy(rgb, rgb + 3, c.rgb);
    commands_.push_back(c);
  }

  // Draws every command's part in the rows [y0, y1) of `dst`, which has this list's size.
  void DrawRows(PixelBuffer& dst, int y0, int y1) const {
    for (const DrawCommand& c : commands_) {
      if (c.box.y1 <= y0 || c.box.y0 >= y1) continue;
      switch (c.kind) {
        case DrawCommand::Kind::Shape:
          DrawShapeRows(dst, c, c.table >= 0 ? &tables_[static_cast<size_t>(c.table)] : nullptr, y0, y1);
          break;
        case DrawCommand::Kind::Mask: DrawMaskRows(dst, c, y0, y1); break;
        case DrawCommand::Kind::Blit: BlitMaskRows(dst, c, y0, y1); break;
        case DrawCommand::Kind::Glow: GlowRows(dst, c, y0, y1); break;
      }
    }
  }

 private:
  static void SetColour(DrawCommand& c, Color color) {
    c.rgb[0] = Unit(color.r) * 255;
    c.rgb[1] = Unit(color.g) * 255;
    c.rgb[2] = Unit(color.b) * 255;
  }

  // A table is a function of its colour and alpha alone, so one made in an earlier frame serves
  // every later shape of the same bits: a scene's colours stay the same from frame to frame.
  struct TableKey {
    uint32_t bits[4];
    bool operator==(const TableKey&) const = default;
  };
  struct TableKeyHash {
    size_t operator()(const TableKey& k) const {
      uint64_t h = 0x9e3779b97f4a7c15u;
      for (uint32_t b : k.bits) h = (h ^ b) * 0x100000001b3u;
      return static_cast<size_t>(h ^ (h >> 29));
    }
  };
  // Past this many tables, those the last frame did not use are let go: a fading shape makes a
  // new one every frame.
  static constexpr size_t kKeptTables = 1024;

  int TableFor(const float rgb[3], float alpha) {
    const TableKey key{{std::bit_cast<uint32_t>(rgb[0]), std::bit_cast<uint32_t>(rgb[1]),
                        std::bit_cast<uint32_t>(rgb[2]), std::bit_cast<uint32_t>(alpha)}};
    auto [it, made] = tableIndex_.try_emplace(key, static_cast<int>(tables_.size()));
    if (made) {
      tables_.emplace_back();
      tables_.back().Build(rgb, alpha);
      tableKeys_.push_back(key);
      tableUsed_.push_back(0);
    }
    tableUsed_[static_cast<size_t>(it->second)] = frame_;
    return it->second;
  }

  void ForgetOldTables() {
    size_t kept = 0;
    tableIndex_.clear();
    for (size_t i = 0; i < tables_.size(); ++i) {
      if (tableUsed_[i] + 1 < frame_) continue;
      if (kept != i) {
        tables_[kept] = tables_[i];
        tableKeys_[kept] = tableKeys_[i];
        tableUsed_[kept] = tableUsed_[i];
      }
      tableIndex_.emplace(tableKeys_[kept], static_cast<int>(kept));
      ++kept;
    }
    tables_.resize(kept);
    tableKeys_.resize(kept);
    tableUsed_.resize(kept);
  }

  int width_ = 0, height_ = 0;
  std::vector<DrawCommand> commands_;
  // Blend tables by colour and alpha, kept from frame to frame; the three vectors run in parallel.
  std::vector<BlendTable> tables_;
  std::vector<TableKey> tableKeys_;
  std::vector<uint64_t> tableUsed_;  // the last frame that used each
  std::unordered_map<TableKey, int, TableKeyHash> tableIndex_;
  uint64_t frame_ = 0;
};

void FillShape(DrawList& dst, const PixelRect& clip, const Affine2& map, const Shape& shape, Color color) {
  dst.FillShape(clip, map, shape, color);
}

// Global volumes darken the edges (vignette) and split red from blue towards the sides, in one
// pass over the rows [y0, y1). `columnTerm` holds each column's squared distance from the centre.
// The vector paths do the scalar paths' arithmetic four at a time, to the same bytes.
void PostProcessRows(PixelBuffer& dst, const PixelRect& area, float vignette, int shift,
                     const std::vector<float>& columnTerm, int y0, int y1) {
  const int w = area.x1 - area.x0, h = area.y1 - area.y0;
  if (w <= 0 || h <= 0 || (vignette <= 0 && shift <= 0)) return;
  std::vector<uint8_t> copy(shift > 0 ? static_cast<size_t>(w) * 4 : 0);
  std::vector<int> k(static_cast<size_t>(w) + 4, 256);
  for (int y = std::max(y0, area.y0); y < std::min(y1, area.y1); ++y) {
    uint8_t* line = dst.Data() + (static_cast<size_t>(y) * dst.Width() + area.x0) * 4;
    const uint8_t* src = line;
    if (shift > 0) {
      std::memcpy(copy.data(), line, copy.size());
      src = copy.data();
    }
    if (vignette > 0) {
      const float dy = (y + 0.5f - area.y0) / h * 2 - 1, dyy = dy * dy;
      int x = 0;
#if defined(__SSE2__)
      const __m128 one = _mm_set1_ps(1), strength = _mm_set1_ps(vignette), full = _mm_set1_ps(256),
                   half = _mm_set1_ps(0.5f), rowTerm = _mm_set1_ps(dyy);
      for (; x + 4 <= w; x += 4) {
        const __m128 d = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(&columnTerm[x]), rowTerm), half);
        const __m128 f = _mm_add_ps(_mm_mul_ps(full, _mm_sub_ps(one, _mm_mul_ps(strength, _mm_min_ps(d, one)))), half);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&k[x]), _mm_cvttps_epi32(f));
      }
#endif
      for (; x < w; ++x)
        k[x] = static_cast<int>(256 * (1 - vignette * std::min(1.f, (columnTerm[x] + dyy) / 2)) + 0.5f);
    }
    // Red from `shift` pixels to the left, blue from as far to the right, clamped at the sides.
    auto pixel = [&](int x, int xr, int xb) {
      const int kx = k[x];
      line[x * 4 + 0] = static_cast<uint8_t>((src[xr * 4 + 0] * kx + 128) >> 8);
      line[x * 4 + 1] = static_cast<uint8_t>((src[x * 4 + 1] * kx + 128) >> 8);
      line[x * 4 + 2] = static_cast<uint8_t>((src[xb * 4 + 2] * kx + 128) >> 8);
    };
    const int mid0 = std::min(shift, w), mid1 = std::max(mid0, w - shift);
    for (int x = 0; x < mid0; ++x) pixel(x, 0, std::min(x + shift, w - 1));
    int x = mid0;
#if defined(__SSE2__)
    // Alpha keeps its byte: its factor is 256, and (a * 256 + 128) >> 8 is a.
    const __m128i red = _mm_set1_epi32(0x000000ff), greenAlpha = _mm_set1_epi32(static_cast<int>(0xff00ff00u)),
                  blue = _mm_set1_epi32(0x00ff0000), alphaFactor = _mm_set_epi16(256, 0, 0, 0, 256, 0, 0, 0),
                  colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1), round = _mm_set1_epi16(128),
                  zero = _mm_setzero_si128();
    // Two pixels' factors, each in its three colour lanes.
    auto factors = [&](__m128i two) { return _mm_or_si128(_mm_and_si128(two, colourLanes), alphaFactor); };
    for (; x + 4 <= mid1; x += 4) {
      const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + (x - shift) * 4));
      const __m128i ga = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x * 4));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + (x + shift) * 4));
      const __m128i v =
          _mm_or_si128(_mm_or_si128(_mm_and_si128(r, red), _mm_and_si128(ga, greenAlpha)), _mm_and_si128(b, blue));
      const __m128i k16 = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&k[x])), zero);
      const __m128i pairs = _mm_unpacklo_epi16(k16, k16);  // k0 k0 k1 k1 k2 k2 k3 k3
      const __m128i kLo = factors(_mm_unpacklo_epi32(pairs, pairs)), kHi = factors(_mm_unpackhi_epi32(pairs, pairs));
      const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), kLo), round), 8);
      const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), kHi), round), 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x * 4), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < mid1; ++x) pixel(x, x - shift, x + shift);
    for (x = mid1; x < w; ++x) pixel(x, std::clamp(x - shift, 0, w - 1), w - 1);
  }
}

// Bands are at least this many rows, so that a small picture is drawn on one thread.
constexpr int kMinBandRows = 32;
// A band drawn on one thread holds about this many bytes of the frame.
constexpr int kCachedBandBytes = 256 * 1024;

// Worker threads that draw bands of a frame with the thread that asks. Run hands the bands out one
// at a time, the caller taking them too, and returns when every band is drawn.
class BandPool {
 public:
  explicit BandPool(int threads) : threads_(threads) {
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~BandPool() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  BandPool(const BandPool&) = delete;
  BandPool& operator=(const BandPool&) = delete;

  int Threads() const { return threads_; }

  void Run(int bands, const std::function<void(int)>& job) {
    {
      std::unique_lock lock(mutex_);
      // A worker still leaving the last run must not take a band of this one under the old job.
      done_.wait(lock, [this] { return busy_ == 0; });
      job_ = &job;
      bands_ = bands;
      remaining_ = bands;
      next_.store(0);
      ++generation_;
    }
    wake_.notify_all();
    DrawBands(job, bands);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return remaining_ == 0; });
    job_ = nullptr;
  }

 private:
  void DrawBands(const std::function<void(int)>& job, int bands) {
    for (int band; (band = next_.fetch_add(1)) < bands;) {
      job(band);
      std::lock_guard lock(mutex_);
      if (--remaining_ == 0) done_.notify_all();
    }
  }

  void Work() {
    uint64_t seen = 0;
    for (;;) {
      const std::function<void(int)>* job;
      int bands;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        if (!job_) continue;  // that run is over already
        job = job_;
        bands = bands_;
        ++busy_;
      }
      DrawBands(*job, bands);
      std::lock_guard lock(mutex_);
      if (--busy_ == 0) done_.notify_all();
    }
  }

  const int threads_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* job_ = nullptr;  // set while a run lasts
  int bands_ = 0;
  int remaining_ = 0;  // bands not yet drawn
  int busy_ = 0;       // workers inside a run
  uint64_t generation_ = 0;
  bool stop_ = false;
  std::atomic<int> next_{0};
};

}  // namespace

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

std::string LocateShippedFont(bool bold, std::string& searched) {
  const std::filesystem::path relative = bold ? "fonts/DejaVuSans-Bold.ttf" : "fonts/DejaVuSans.ttf";
  const std::filesystem::path path = FindAsset(relative);
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) return path.string();
  searched = "'" + relative.generic_string() + "' in the assets (" + AssetDirectory().string() + ")";
  if (const std::filesystem::path generated = GeneratedAssetDirectory(); !generated.empty())
    searched += " and the generated assets (" + generated.string() + ")";
  return {};
}

namespace {

// FreeType's 26.6 fixed point to whole pixels.
constexpr int FloorPixels(long v) { return static_cast<int>((v & -64) / 64); }
constexpr int CeilPixels(long v) { return FloorPixels(v + 63); }

// UTF-8 to code points; a malformed byte reads as U+FFFD and is skipped alone.
std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    char32_t cp = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    bool ok = length > 0 && i + length <= s.size();
    for (int k = 1; ok && k < length; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      ok = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += length;
  }
  return out;
}

// Where labels may break a line when they wrap, and where they always do.
bool IsBreak(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsNewLine(char32_t c) { return c == '\n' || c == '\r'; }
constexpr char32_t kByteOrderMark = 0xFEFF, kSwappedByteOrderMark = 0xFFFE;

// One face at one pixel size: FreeType's face over the font file's bytes (which outlive it), its
// HarfBuzz font, the metrics lines are set by, and the glyph images rendered so far.
struct SizedFont {
  struct Glyph {
    int left = 0, top = 0, w = 0, h = 0;  // the image's offset from the pen, y up
    std::vector<uint8_t> alpha;
  };
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  FT_Face face = nullptr;
  hb_font_t* shaper = nullptr;
  int ascent = 0, height = 0, lineSkip = 0;
  long embolden = 0;  // 26.6 pixels the outlines are thickened by (a bold face made from a regular one)
  std::unordered_map<uint32_t, Glyph> glyphs;

  SizedFont() = default;
  SizedFont(const SizedFont&) = delete;
  SizedFont& operator=(const SizedFont&) = delete;
  ~SizedFont() {
    if (shaper) hb_font_destroy(shaper);
    if (face) FT_Done_Face(face);
  }

  // The hinted, anti-aliased image of a glyph; a glyph FreeType cannot render is empty.
  const Glyph& Image(uint32_t index) {
    auto [it, added] = glyphs.try_emplace(index);
    Glyph& glyph = it->second;
    if (!added) return glyph;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return glyph;
    FT_GlyphSlot slot = face->glyph;
    if (embolden > 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&slot->outline, embolden);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.w = static_cast<int>(bitmap.width);
    glyph.h = static_cast<int>(bitmap.rows);
    glyph.alpha.resize(static_cast<size_t>(glyph.w) * glyph.h);
    for (int y = 0; y < glyph.h; ++y)
      std::memcpy(&glyph.alpha[static_cast<size_t>(y) * glyph.w],
                  bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch, static_cast<size_t>(glyph.w));
    return glyph;
  }
};

// One line of text shaped left to right (the text is in display order already), its glyphs' pens
// in 26.6 pixels from the line's origin, y down, and its ink box in whole pixels.
struct ShapedLine {
  struct Pen {
    uint32_t index;
    long x, y;
  };
  std::vector<Pen> pens;
  int width = 0, height = 0;   // the box
  int xStart = 0, yStart = 0;  // where the origin lies in the box (ink left of or above it moves it)
  int fits = 0;                // with a width to measure against: how many glyphs stay narrower
};

// Shapes `text` on one line. Every line box spans at least the font's height; its width reaches
// the pen's end, so trailing spaces count. With `measure` > 0 the glyphs are counted while the
// box stays narrower than it, and shaping stops at the first that does not.
void ShapeLine(SizedFont& font, hb_buffer_t* buffer, std::u32string_view text, int measure, ShapedLine& out) {
  hb_buffer_clear_contents(buffer);
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, HB_SCRIPT_UNKNOWN);
  hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()), 0,
                      static_cast<int>(text.size()));
  hb_shape(font.shaper, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
  out.pens.clear();
  out.fits = 0;
  long x = 0, y = 0;
  int minX = 0, maxX = 0, minY = 0, maxY = font.height;
  for (unsigned g = 0; g < count; ++g) {
    const long penX = x + position[g].x_offset, penY = y + static_cast<long>(font.ascent) * 64 - position[g].y_offset;
    x += position[g].x_advance;
    y += position[g].y_advance;
    out.pens.push_back({info[g].codepoint, penX, penY});
    const SizedFont::Glyph& glyph = font.Image(info[g].codepoint);
    const int left = FloorPixels(penX) + glyph.left, top = FloorPixels(penY) - glyph.top;
    minX = std::min(minX, left);
    maxX = std::max(maxX, left + glyph.w);
    minY = std::min(minY, top);
    maxY = std::max(maxY, top + glyph.h);
    if (measure > 0) {
      if (std::max(maxX, FloorPixels(x)) - minX > measure) break;
      ++out.fits;
    }
  }
  maxX = std::max(maxX, FloorPixels(x));
  out.xStart = -minX;
  out.yStart = -minY;
  out.width = maxX - minX;
  out.height = maxY - minY;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The renderer

struct Renderer::Impl {
  struct Face {
    bool resolved = false;
    bool usable = false;
    bool synthesiseBold = false;
    std::string path;
    std::shared_ptr<const std::vector<uint8_t>> bytes;  // the font file, read once
  };
  struct CachedText {
    Mask mask;
    uint64_t frame = 0;
  };

  RendererOptions options;
  FT_Library freetype = nullptr;
  hb_buffer_t* shapeBuffer = nullptr;
  bool textFailed = false;
  bool textUnavailable = false;
  bool renderFailureSaid = false;
  Face faces[2];                                                    // regular, bold
  std::map<std::pair<int, int>, std::unique_ptr<SizedFont>> fonts;  // by (bold, pixel size)
  std::unordered_map<std::string, CachedText> texts;
  ShapedLine shaped;  // scratch for laying out a text
  uint64_t frame = 0;
  uint64_t masksMade = 0;
  DrawList list;
  // What the last drawing put where, for Redraw: the commands (their masks may be gone since; only
  // their serials are read), the buffer and its size, and the post-processing.
  struct Drawn {
    std::vector<DrawCommand> commands;
    const uint8_t* target = nullptr;
    int width = 0, height = 0;
    PixelRect area;
    uint32_t vignette = 0;
    int shift = 0;
  };
  std::optional<Drawn> drawn;
  std::vector<float> columnTerm;  // per column of the canvas area, for the vignette
  std::vector<uint8_t> clearRow;  // a row of the canvas area as cleared, bars at its sides
  std::unique_ptr<BandPool> pool;

  explicit Impl(RendererOptions o) : options(std::move(o)) {
    if (!options.fontLocator) options.fontLocator = &LocateShippedFont;
    // Asked once: the count of cores is read from the system, too slow for every frame.
    if (options.threads <= 0)
      options.threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  }
  ~Impl() {
    fonts.clear();  // their faces before the library
    if (shapeBuffer) hb_buffer_destroy(shapeBuffer);
    if (freetype) FT_Done_FreeType(freetype);
  }

  bool StartText() {
    if (freetype) return true;
    if (textFailed) return false;
    shapeBuffer = hb_buffer_create();
    if (FT_Init_FreeType(&freetype) != 0 || !hb_buffer_allocation_successful(shapeBuffer)) {
      freetype = nullptr;
      textFailed = textUnavailable = true;
      Log::Error("text labels are not drawn: FreeType or HarfBuzz could not start");
      return false;
    }
    return true;
  }

  Face& Resolve(bool bold) {
    Face& face = faces[bold];
    if (face.resolved) return face;
    face.resolved = true;
    std::string searched;
    face.path = options.fontLocator(bold, searched);
    if (face.path.empty() && bold) {
      // No bold face: thicken the regular one.
      const Face& regular = Resolve(false);
      face.path = regular.path;
      face.bytes = regular.bytes;
      face.usable = regular.usable;
      face.synthesiseBold = true;
      return face;
    }
    if (face.path.empty()) {
      textUnavailable = true;
      Log::Error("text labels are not drawn: no font found, searched " + searched);
      return face;
    }
    std::string reason;
    if (!ReadFont(face.path, face.bytes, reason)) {
      textUnavailable = true;
      Log::Error("text labels are not drawn: cannot open font file '" + face.path + "' (" + reason + ")");
      return face;
    }
    face.usable = true;
    return face;
  }

  static bool ReadFont(const std::string& path, std::shared_ptr<const std::vector<uint8_t>>& bytes,
                       std::string& reason) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
      reason = std::strerror(errno);
      return false;
    }
    auto data = std::make_shared<std::vector<uint8_t>>();
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) data->insert(data->end(), chunk, chunk + n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
      reason = "read error";
      return false;
    }
    bytes = std::move(data);
    return true;
  }

  SizedFont* FontFor(bool bold, int pixels) {
    const auto key = std::make_pair(static_cast<int>(bold), pixels);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second.get();
    if (!StartText()) return nullptr;
    Face& face = Resolve(bold);
    if (!face.usable) return nullptr;
    if (fonts.size() >= 32) fonts.clear();  // sizes change while labels scale; keep the set bounded
    auto font = std::make_unique<SizedFont>();
    font->bytes = face.bytes;
    const FT_Error error =
        FT_New_Memory_Face(freetype, font->bytes->data(), static_cast<FT_Long>(font->bytes->size()), 0, &font->face);
    if (error != 0 || !FT_IS_SCALABLE(font->face) || FT_Set_Pixel_Sizes(font->face, 0, pixels) != 0) {
      face.usable = false;
      if (bold && face.synthesiseBold) faces[0].usable = false;
      textUnavailable = true;
      Log::Error("text labels are not drawn: cannot open font file '" + face.path +
                 "' (not a scalable font FreeType reads, error " + std::to_string(error) + ")");
      return nullptr;
    }
    const FT_Fixed scale = font->face->size->metrics.y_scale;
    font->ascent = CeilPixels(FT_MulFix(font->face->ascender, scale));
    font->height = CeilPixels(FT_MulFix(font->face->ascender - font->face->descender, scale));
    font->lineSkip = CeilPixels(FT_MulFix(font->face->height, scale));
    if (face.synthesiseBold) font->embolden = static_cast<long>(font->face->size->metrics.y_ppem / 10) * 64;
    font->shaper = hb_ft_font_create_referenced(font->face);
    hb_ft_font_set_load_flags(font->shaper, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
    return fonts.emplace(key, std::move(font)).first->second.get();
  }

  // The lines of `text` as [begin, end) code point ranges. Without a wrap width lines end only at
  // new lines. With one, a line holds the glyphs that fit in it (at least one), ended after its
  // last space or tab when it has one and the text goes on, else cut mid-word; a new line ends it
  // sooner. The space a line breaks at stays at its end; a new line belongs to no line.
  std::vector<std::pair<size_t, size_t>> BreakLines(SizedFont& font, const std::u32string& text, int wrap) {
    std::vector<std::pair<size_t, size_t>> lines;
    size_t at = 0;
    while (at < text.size()) {
      const size_t begin = at;
      size_t end = std::u32string::npos;
      int fits = 0;
      if (wrap > 0) {
        ShapeLine(font, shapeBuffer, std::u32string_view(text).substr(begin), wrap, shaped);
        fits = std::max(shaped.fits, 1);
      }
      size_t resume = std::u32string::npos;  // just after the last break seen
      for (int counted = 0; at < text.size();) {
        const char32_t c = text[at++];
        if (c == kByteOrderMark || c == kSwappedByteOrderMark) continue;
        ++counted;
        if (wrap > 0 ? IsBreak(c) : c == '\n') {
          resume = at;
          if (IsNewLine(c)) {
            end = at - 1;
            break;
          }
        }
        if (counted == fits) break;
      }
      if (resume != std::u32string::npos && at < text.size()) at = resume;
      lines.emplace_back(begin, std::min(end, at));
    }
    return lines;
  }

  const Mask* TextMask(const TextLabel& label, int points, int wrap) {
    const int align = static_cast<int>(label.alignment);
    std::string key = label.Text();
    key += '\0';
    key += std::to_string(points) + ',' + std::to_string(wrap) + ',' + std::to_string(align) + (label.bold ? "b" : "r");
    if (auto it = texts.find(key); it != texts.end()) {
      it->second.frame = frame;
      return &it->second.mask;
    }
    SizedFont* font = FontFor(label.bold, points);
    if (!font) return nullptr;
    const std::u32string text = DecodeUtf8(label.Text());
    ShapeLine(*font, shapeBuffer, text, 0, shaped);
    if (shaped.width <= 0) {
      if (!renderFailureSaid) {
        renderFailureSaid = true;
        Log::Warning("a text label could not be drawn (it has no width)");
      }
      return nullptr;
    }
    const int rowHeight = std::max(shaped.height, font->lineSkip);
    int width = shaped.width;
    const std::vector<std::pair<size_t, size_t>> lines = BreakLines(*font, text, wrap);
    const int count = static_cast<int>(lines.size());
    if (wrap > 0) {
      // A single left-aligned line is no wider than itself; otherwise lines align within the wrap width.
      width = count <= 1 && label.alignment == TextLabel::Alignment::Left ? std::min(wrap, width) : wrap;
    } else if (count > 1) {
      width = 0;
      for (const auto& [begin, end] : lines) {
        ShapeLine(*font, shapeBuffer, std::u32string_view(text).substr(begin, end - begin), 0, shaped);
        width = std::max(width, shaped.width);
      }
    }
    CachedText& entry = texts[key];
    entry.frame = frame;
    Mask& mask = entry.mask;
    mask.serial = ++masksMade;
    mask.w = width;
    mask.h = rowHeight + font->lineSkip * (std::max(count, 1) - 1);
    mask.alpha.assign(static_cast<size_t>(mask.w) * mask.h, 0);
    for (int i = 0; i < count; ++i) {
      // Unwrapped, a line that is the whole text was shaped as it stands above.
      if (wrap > 0 || lines[i].first != 0 || lines[i].second != text.size())
        ShapeLine(*font, shapeBuffer,
                  std::u32string_view(text).substr(lines[i].first, lines[i].second - lines[i].first), 0, shaped);
      int x0 = shaped.xStart;
      const int y0 = shaped.yStart + i * font->lineSkip;
      if (label.alignment == TextLabel::Alignment::Right) x0 += mask.w - shaped.width;
      if (label.alignment == TextLabel::Alignment::Center) x0 += mask.w / 2 - shaped.width / 2;
      for (const ShapedLine::Pen& pen : shaped.pens) {
        const SizedFont::Glyph& glyph = font->Image(pen.index);
        const int gx = x0 + FloorPixels(pen.x) + glyph.left, gy = y0 + FloorPixels(pen.y) - glyph.top;
        // Where glyphs overlap (joined letters, tight pairs) the pixel keeps the larger coverage.
        for (int y = std::max(0, -gy); y < glyph.h && gy + y < mask.h; ++y) {
          const uint8_t* src = &glyph.alpha[static_cast<size_t>(y) * glyph.w];
          uint8_t* dst = &mask.alpha[static_cast<size_t>(gy + y) * mask.w];
          for (int x = std::max(0, -gx); x < glyph.w && gx + x < mask.w; ++x)
            dst[gx + x] = std::max(dst[gx + x], src[x]);
        }
      }
    }
    return &mask;
  }

  // --- What components are ----------------------------------------------------------------

  // The kinds the walk looks for, as bits: a component may be of several.
  enum Kind : uint16_t {
    kCanvas = 1 << 0,
    kCamera = 1 << 1,
    kRenderer = 1 << 2,
    kParticles = 1 << 3,
    kLight = 1 << 4,
    kVolume = 1 << 5,
    kGroup = 1 << 6,
    kRect = 1 << 7,
    kImage = 1 << 8,
    kLabel = 1 << 9,
    kOutline = 1 << 10,
  };
  // The walk asks every component of every object what it is, every frame, and most are none of
  // what it looks for: a failed dynamic_cast costs a walk over the class's bases. A dynamic type's
  // kinds are found by dynamic_cast once and looked up after (keyed by its type_info, of which a
  // type may have more than one: each is then asked once).
  std::unordered_map<const std::type_info*, uint16_t> kinds;

  uint16_t KindsOf(const Component& c) {
    auto [it, added] = kinds.try_emplace(&typeid(c), 0);
    if (added) {
      uint16_t k = 0;
      if (dynamic_cast<const Canvas*>(&c)) k |= kCanvas;
      if (dynamic_cast<const Camera*>(&c)) k |= kCamera;
      if (dynamic_cast<const RendererBase*>(&c)) k |= kRenderer;
      if (dynamic_cast<const ParticleSystem*>(&c)) k |= kParticles;
      if (dynamic_cast<const Light*>(&c)) k |= kLight;
      if (dynamic_cast<const PostProcessVolume*>(&c)) k |= kVolume;
      if (dynamic_cast<const CanvasGroup*>(&c)) k |= kGroup;
      if (dynamic_cast<const LayoutRect*>(&c)) k |= kRect;
      if (dynamic_cast<const UIImage*>(&c)) k |= kImage;
      if (dynamic_cast<const TextLabel*>(&c)) k |= kLabel;
      if (dynamic_cast<const OutlineEffect*>(&c)) k |= kOutline;
      it->second = k;
    }
    return it->second;
  }

  // What a UI element is made of: for each kind the first component of it not destroyed, as
  // SceneObject::GetComponent finds it.
  struct Parts {
    const CanvasGroup* group = nullptr;
    const LayoutRect* rect = nullptr;
    const UIImage* image = nullptr;
    const TextLabel* label = nullptr;
    const ParticleSystem* particles = nullptr;
    const OutlineEffect* outline = nullptr;  // only when it draws: enabled and of a width
  };
  Parts PartsOf(const SceneObject& o) {
    Parts p;
    for (const auto& c : o.Components()) {
      if (c->IsDestroyed()) continue;
      const uint16_t k = KindsOf(*c);
      if (!k) continue;
      const Component* at = c.get();
      if ((k & kGroup) && !p.group) p.group = dynamic_cast<const CanvasGroup*>(at);
      if ((k & kRect) && !p.rect) p.rect = dynamic_cast<const LayoutRect*>(at);
      if ((k & kImage) && !p.image) p.image = dynamic_cast<const UIImage*>(at);
      if ((k & kLabel) && !p.label) p.label = dynamic_cast<const TextLabel*>(at);
      if ((k & kParticles) && !p.particles) p.particles = dynamic_cast<const ParticleSystem*>(at);
      if ((k & kOutline) && !p.outline) p.outline = dynamic_cast<const OutlineEffect*>(at);
    }
    p.outline = Drawing(p.outline);
    return p;
  }
  // The object's first outline effect when it draws: enabled and of a width.
  const OutlineEffect* OutlineOf(const SceneObject& o) {
    for (const auto& c : o.Components())
      if (!c->IsDestroyed() && (KindsOf(*c) & kOutline)) return Drawing(dynamic_cast<const OutlineEffect*>(c.get()));
    return nullptr;
  }
  static const OutlineEffect* Drawing(const OutlineEffect* outline) {
    return outline && outline->Enabled() && outline->Width() > 0 ? outline : nullptr;
  }

  // --- UI ---------------------------------------------------------------------------------

  void DrawImage(DrawList& dst, const PixelRect& clip, const Affine2& map, const OutlineEffect* outline,
                 const UIImage& image, Vec2 lo, Vec2 hi, float opacity) {
    Color color = image.Color();
    color.a *= opacity;
    const bool ellipse = image.shape == UIImage::Shape::Circle;
    if (outline) {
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

  // An outline of a text is its glyphs drawn in the outline colour at eight offsets of the width
  // around the text, beneath it: it reads on any background without a box behind it.
  void DrawText(DrawList& dst, const PixelRect& clip, const Affine2& map, const OutlineEffect* outline,
                const TextLabel& label, Vec2 lo, Vec2 hi, float opacity) {
    if (label.Text().empty() || label.FontSize() <= 0 || textUnavailable) return;
    Color color = label.Color();
    color.a *= opacity;
    if (color.a <= 0) return;
    const float wanted = label.FontSize() * map.PixelsPerUnit();
    if (!(wanted >= 2)) return;  // too small to read
    const int points = static_cast<int>(std::lround(std::min(wanted, 400.f)));
    const float unit = label.FontSize() / points;  // local units per texel
    const float width = hi.x - lo.x;
    const int wrap = width > 0 ? static_cast<int>(std::min(width / unit, 8192.f)) : 0;
    const Mask* mask = TextMask(label, points, wrap);
    if (!mask) return;
    // The left edge of text `textW` local units wide, as the label aligns it.
    auto leftFor = [&](float textW) {
      if (label.alignment == TextLabel::Alignment::Left) return lo.x;
      if (label.alignment == TextLabel::Alignment::Right) return hi.x - textW;
      return (lo.x + hi.x - textW) / 2;
    };
    Color outlineColor = outline ? outline->color : Color{};
    outlineColor.a *= color.a;
    constexpr float kAround[8][2] = {{1, 0},  {0.7071f, 0.7071f},   {0, 1},  {-0.7071f, 0.7071f},
                                     {-1, 0}, {-0.7071f, -0.7071f}, {0, -1}, {0.7071f, -0.7071f}};
    // Upright and at its screen size (the point size differs from it by the rounding alone): each
    // texel is one pixel, copied onto the nearest whole pixel, as the font rendered it.
    if (map.b == 0 && map.d == 0 && map.a > 0 && std::abs(map.a + map.e) <= map.a * 1e-4f &&
        std::abs(wanted - points) <= 0.5f) {
      const float pixel = 1 / map.a;
      const Vec2 corner = map.Apply({leftFor(mask->w * pixel), (lo.y + hi.y + mask->h * pixel) / 2});
      if (!(std::abs(corner.x) < 1e8f && std::abs(corner.y) < 1e8f)) return;
      if (outline) {
        const float w = outline->Width() * map.a;
        for (const auto& d : kAround)
          dst.BlitMask(clip, *mask, static_cast<int>(std::lround(corner.x + d[0] * w)),
                       static_cast<int>(std::lround(corner.y + d[1] * w)), outlineColor);
      }
      dst.BlitMask(clip, *mask, static_cast<int>(std::lround(corner.x)), static_cast<int>(std::lround(corner.y)),
                   color);
      return;
    }
    const Vec2 topLeft{leftFor(mask->w * unit), (lo.y + hi.y + mask->h * unit) / 2};
    if (outline)
      for (const auto& d : kAround)
        dst.DrawMask(clip, map, *mask, topLeft + Vec2{d[0], -d[1]} * outline->Width(), unit, outlineColor);
    dst.DrawMask(clip, map, *mask, topLeft, unit, color);
  }

  // Particles as discs in their system's local plane, over the element's own image and text.
  void DrawParticles(DrawList& dst, const PixelRect& clip, const Affine2& map, const ParticleSystem& system,
                     float opacity) {
    for (const ParticleSystem::Particle& p : system.Particles()) {
      Color color = p.color;
      color.a = system.DrawnAlpha(p) * opacity;
      const Vec2 half{p.size * 0.5f, p.size * 0.5f}, at{p.position.x, p.position.y};
      FillShape(dst, clip, map, {at - half, at + half, true}, color);
    }
  }

  void DrawElement(DrawList& dst, const PixelRect& clip, const CanvasFit& fit, const SceneObject& o,
                   const Xform& placement, float opacity) {
    const Parts parts = PartsOf(o);
    const PixelRect whole{0, 0, dst.Width(), dst.Height()};
    if (parts.rect && parts.rect->beyondCanvas &&
        (clip.x0 != whole.x0 || clip.y0 != whole.y0 || clip.x1 != whole.x1 || clip.y1 != whole.y1)) {
      DrawElement(dst, whole, fit, o, placement, opacity);  // the same element, unclipped
      return;
    }
    if (parts.group && parts.group->Enabled()) opacity *= parts.group->Opacity();
    if (opacity <= 0) return;  // nothing below can show
    if (const LayoutRect* rect = parts.rect) {
      const Affine2 map = ToPixels(placement, fit);
      // RectMin and RectMax, from one reckoning of the size up the parents.
      const Vec2 size = rect->Size(), pivot = rect->Pivot();
      const Vec2 lo{pivot.x * -1.f * size.x, pivot.y * -1.f * size.y};
      const Vec2 hi{(1 - pivot.x) * size.x, (1 - pivot.y) * size.y};
      if (parts.image && parts.image->Enabled())
        DrawImage(dst, clip, map, parts.outline, *parts.image, lo, hi, opacity);
      if (parts.label && parts.label->Enabled()) DrawText(dst, clip, map, parts.outline, *parts.label, lo, hi, opacity);
    }
    if (parts.particles && parts.particles->Enabled())
      DrawParticles(dst, clip, ToPixels(placement, fit), *parts.particles, opacity);
    for (const auto& child : o.Children())
      if (child->ActiveSelf()) DrawElement(dst, clip, fit, *child, Compose(placement, LocalOf(*child)), opacity);
  }

  // --- World ------------------------------------------------------------------------------

  struct Scene {
    std::vector<const Canvas*> canvases;
    const Camera* camera = nullptr;
    std::vector<const RendererBase*> renderers;
    std::vector<const ParticleSystem*> particles;
    std::vector<const Light*> lights;
    float vignette = 0, fringe = 0;
  };

  void Collect(const SceneObject& o, bool inCanvas, Scene& scene) {
    for (const auto& c : o.Components()) {
      if (c->IsDestroyed() || !c->Enabled()) continue;
      const uint16_t k = KindsOf(*c);
      if (!(k & (kCanvas | kCamera | kRenderer | kParticles | kLight | kVolume))) continue;
      if (k & kCanvas) {
        if (!inCanvas) scene.canvases.push_back(dynamic_cast<const Canvas*>(c.get()));
        inCanvas = true;
      } else if (k & kCamera) {
        if (!scene.camera) scene.camera = dynamic_cast<const Camera*>(c.get());
      } else if (k & kRenderer) {
        scene.renderers.push_back(dynamic_cast<const RendererBase*>(c.get()));
      } else if (k & kParticles) {
        if (!inCanvas) scene.particles.push_back(dynamic_cast<const ParticleSystem*>(c.get()));
      } else if (k & kLight) {
        if (!inCanvas) scene.lights.push_back(dynamic_cast<const Light*>(c.get()));
      } else if (auto* volume = dynamic_cast<const PostProcessVolume*>(c.get())) {
        if (volume->isGlobal) {
          const float w = Unit(volume->Weight());
          scene.vignette += w * volume->vignette;
          scene.fringe += w * volume->chromaticAberration;
        }
      }
    }
    for (const auto& child : o.Children())
      if (child->ActiveSelf()) Collect(*child, inCanvas, scene);
  }

  void DrawWorld(DrawList& dst, const PixelRect& clip, const Camera& camera,
                 std::vector<const RendererBase*>& renderers) {
    const CanvasFit fit = FitCanvas(Canvas::kReferenceSize, dst.Width(), dst.Height());
    std::stable_sort(renderers.begin(), renderers.end(),
                     [](const RendererBase* a, const RendererBase* b) { return a->sortingOrder < b->sortingOrder; });
    for (const RendererBase* r : renderers) {
      const SceneObject& o = r->Owner();
      auto project = [&](Vec3 local) { return WorldToPixels(camera, fit, o.TransformPoint(local)); };
      const auto [p0, depth] = project({0, 0, 0});
      if (depth < camera.nearClip || depth > camera.farClip) continue;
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
        if (block.HasColor(kColorProperty)) color = Times(color, block.GetColor(kColorProperty));
        half = sprite->size * 0.5f;
        ellipse = sprite->shape == SpriteRenderer::Shape::Circle;
      } else if (auto* mesh = dynamic_cast<const MeshRenderer*>(r)) {
        if (block.HasColor(kColorProperty))
          color = block.GetColor(kColorProperty);
        else if (mesh->Material())
          color = mesh->Material()->color;
        else
          continue;  // nothing to draw it with
      } else {
        continue;
      }
      if (const auto* outline = OutlineOf(o)) {
        const float w = outline->Width();
        Color oc = outline->color;
        oc.a *= Unit(color.a);
        FillShape(dst, clip, map, {half * -1.f - Vec2{w, w}, half + Vec2{w, w}, ellipse}, oc);
      }
      FillShape(dst, clip, map, {half * -1.f, half, ellipse}, color);
    }
  }

  // A capsule from the origin along +y, over its outline.
  void DrawCapsule(DrawList& dst, const PixelRect& clip, const Affine2& map, const CapsuleRenderer& capsule) {
    const float r = capsule.radius, length = std::max(0.f, capsule.length);
    if (!(r > 0)) return;
    Color color = capsule.color;
    if (const MaterialPropertyBlock& block = capsule.PropertyBlock(); block.HasColor(kColorProperty))
      color = Times(color, block.GetColor(kColorProperty));
    const Vec2 lo{-r, -r}, hi{r, length + r};
    if (capsule.outlineWidth > 0) {
      const float w = capsule.outlineWidth;
      Color oc = capsule.outlineColor;
      oc.a *= Unit(color.a);
      Shape outline{lo - Vec2{w, w}, hi + Vec2{w, w}};
      outline.stadium = true;
      FillShape(dst, clip, map, outline, oc);
    }
    Shape body{lo, hi};
    body.stadium = true;
    FillShape(dst, clip, map, body, color);
  }

  // Lights as a soft glow added over the world: strongest at the light, fading out at its range.
  void DrawLights(DrawList& dst, const PixelRect& clip, const Camera& camera, const std::vector<const Light*>& lights) {
    const CanvasFit fit = FitCanvas(Canvas::kReferenceSize, dst.Width(), dst.Height());
    const Vec3 right = camera.Owner().Rotation().Rotate({1, 0, 0});
    auto toPixels = [&](Vec3 world) { return WorldToPixels(camera, fit, world); };
    for (const Light* light : lights) {
      const float strength = Unit(light->Intensity() * light->color.a) * 0.85f;
      if (strength <= 0 || !(light->range > 0)) continue;
      const Vec3 at = light->Owner().Position();
      const auto [centre, depth] = toPixels(at);
      if (depth < camera.nearClip || depth > camera.farClip) continue;
      const float radius = (toPixels(at + right * light->range).first - centre).Length();
      if (!(radius >= 1) || !std::isfinite(radius)) continue;
      const float rgb[3] = {Unit(light->color.r) * 255, Unit(light->color.g) * 255, Unit(light->color.b) * 255};
      dst.Glow(clip, centre, radius, strength, rgb);
    }
  }

  // World particles face the camera: a disc of the particle's size at its projected centre.
  void DrawWorldParticles(DrawList& dst, const PixelRect& clip, const Camera& camera,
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
        const float radius = (toPixels(world + right * (p.size * 0.5f)).first - centre).Length();
        Color color = p.color;
        color.a = system->DrawnAlpha(p);
        const Affine2 map{1, 0, centre.x, 0, 1, centre.y};
        FillShape(dst, clip, map, {{-radius, -radius}, {radius, radius}, true}, color);
      }
    }
  }

  // The bars and the canvas area's background in the rows [y0, y1), copied from `clearRow`.
  void Clear(PixelBuffer& dst, const PixelRect& area, int y0, int y1) const {
    const size_t bytes = static_cast<size_t>(dst.Width()) * 4;
    const uint8_t bars[4] = {options.bars.r, options.bars.g, options.bars.b, options.bars.a};
    for (int y = y0; y < y1; ++y) {
      uint8_t* row = dst.Data() + static_cast<size_t>(y) * bytes;
      if (y < area.y0 || y >= area.y1 || area.x1 <= area.x0)
        FillPixels(row, dst.Width(), bars);
      else
        std::memcpy(row, clearRow.data(), bytes);
    }
  }

  // Draws the scene into `dst`; with `onlyIfChanged`, leaves `dst` as it is when the last drawing
  // went into it and would put the same bytes there. Returns whether it drew.
  bool Draw(const Engine& engine, PixelBuffer& dst, bool onlyIfChanged) {
    ++frame;
    list.Reset(dst.Width(), dst.Height());

    Scene scene;
    for (const auto& root : engine.Roots())
      if (root->ActiveSelf()) Collect(*root, false, scene);
    // A camera's world fills the whole output, beyond the canvas's column on a screen of another
    // shape; without one, bars are left beside or above the canvas area.
    const CanvasFit worldFit = FitCanvas(Canvas::kReferenceSize, dst.Width(), dst.Height());
    const PixelRect area =
        scene.camera ? PixelRect{0, 0, dst.Width(), dst.Height()} : CanvasArea(worldFit, dst.Width(), dst.Height());
    if (scene.camera) {
      DrawWorld(list, area, *scene.camera, scene.renderers);
      DrawLights(list, area, *scene.camera, scene.lights);
      DrawWorldParticles(list, area, *scene.camera, scene.particles);
    }

    std::stable_sort(scene.canvases.begin(), scene.canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (const Canvas* canvas : scene.canvases) {
      const CanvasFit fit = FitCanvas(canvas->referenceSize, dst.Width(), dst.Height());
      DrawElement(list, CanvasArea(fit, dst.Width(), dst.Height()), fit, canvas->Owner(), Xform{}, 1);
    }

    const float vignette = Unit(scene.vignette);
    const int areaW = area.x1 - area.x0;
    const int shift = static_cast<int>(std::lround(Unit(scene.fringe) * 0.006f * areaW));
    // The pixels are a function of these and of the options, which never change.
    const bool same = drawn && drawn->target == dst.Data() && drawn->width == dst.Width() &&
                      drawn->height == dst.Height() && drawn->area.x0 == area.x0 && drawn->area.y0 == area.y0 &&
                      drawn->area.x1 == area.x1 && drawn->area.y1 == area.y1 &&
                      drawn->vignette == std::bit_cast<uint32_t>(vignette) && drawn->shift == shift &&
                      list.SameAs(drawn->commands);
    if (onlyIfChanged && same) {
      std::erase_if(texts, [this](const auto& entry) { return entry.second.frame != frame; });
      return false;
    }
    if (!same) {
      // Moved in from Drawn{}: clang settles whether Drawn is default-constructible while Impl is still
      // incomplete (its member initialisers unseen), and says no.
      if (!drawn) drawn.emplace(Drawn{});
      drawn->commands = list.Commands();
      drawn->target = dst.Data();
      drawn->width = dst.Width();
      drawn->height = dst.Height();
      drawn->area = area;
      drawn->vignette = std::bit_cast<uint32_t>(vignette);
      drawn->shift = shift;
    }
    columnTerm.resize(static_cast<size_t>(std::max(areaW, 0)));
    for (int x = 0; x < areaW; ++x) {
      const float dx = (x + 0.5f) / areaW * 2 - 1;
      columnTerm[x] = dx * dx;
    }
    clearRow.resize(static_cast<size_t>(dst.Width()) * 4);
    const uint8_t bars[4] = {options.bars.r, options.bars.g, options.bars.b, options.bars.a};
    const uint8_t background[4] = {options.background.r, options.background.g, options.background.b,
                                   options.background.a};
    FillPixels(clearRow.data(), dst.Width(), bars);
    if (area.x1 > area.x0) FillPixels(clearRow.data() + area.x0 * 4, area.x1 - area.x0, background);
    auto drawBand = [&](int y0, int y1) {
      Clear(dst, area, y0, y1);
      list.DrawRows(dst, y0, y1);
      PostProcessRows(dst, area, vignette, shift, columnTerm, y0, y1);
    };
    const int threads = std::min(options.threads, std::max(dst.Height() / kMinBandRows, 1));
    if (threads <= 1) {
      // One band at a time, each small enough to stay in the cache while it is cleared, drawn
      // and post-processed: three passes over the whole frame would each go out to memory.
      const int rows = std::max(kMinBandRows, kCachedBandBytes / std::max(dst.Width() * 4, 1));
      for (int y = 0; y < dst.Height(); y += rows) drawBand(y, std::min(dst.Height(), y + rows));
    } else {
      if (!pool || pool->Threads() != threads) pool = std::make_unique<BandPool>(threads);
      // More bands than threads, so a thread that finishes early takes another.
      const int bands = std::min(threads * 4, std::max(dst.Height() / kMinBandRows, 1));
      const int height = dst.Height();
      pool->Run(bands, [&](int band) { drawBand(band * height / bands, (band + 1) * height / bands); });
    }

    std::erase_if(texts, [this](const auto& entry) { return entry.second.frame != frame; });
    return true;
  }
};

RendererOptions RendererOptions::FromSettings() {
  RendererOptions o;
  o.threads = Settings::GetInt("RenderThreads", 0);
  if (o.threads < 0 || o.threads > 64) {
    Log::Error("RenderThreads: " + std::to_string(o.threads) + " is outside 0..64; using 0 (one a core)");
    o.threads = 0;
  }
  return o;
}

Renderer::Renderer(RendererOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
Renderer::~Renderer() = default;
void Renderer::Draw(const Engine& engine, PixelBuffer& target) { impl_->Draw(engine, target, false); }
bool Renderer::Redraw(const Engine& engine, PixelBuffer& target) { return impl_->Draw(engine, target, true); }
bool Renderer::TextUnavailable() const { return impl_->textUnavailable; }

}  // namespace procession
