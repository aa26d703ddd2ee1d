/*
 * Times our renderer against SDL's on the same frozen engine state, at two frame sizes and with
 * one and four threads on our side. SdlFrame walks the scene anew for each frame: it gathers a
 * camera, world renderers and canvases, then draws the world first and the canvases over it. World
 * objects and canvas elements both end in Shape, which turns corners into points for Quad or
 * Polygon. Fonts and text textures stay cached in the SdlFrame between frames, so SDL_ttf must be
 * running for as long as one exists.
 */
#include "bench/peers/renderer_peer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/scenes.h"
#include "platform/canvas/outline.h"
#include "platform/canvas/render.h"
#include "platform/canvas/renderer.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"

namespace procession::peers {
namespace {

// SDL2's software renderer drawing what our renderer draws, as a game written on SDL would: each
// unturned rectangle a filled rectangle (SDL_RenderFillRectF), each turned one a quad, each ellipse
// a fan of 48 triangles, each label a texture made once and copied (turned where the label is),
// blended by alpha. It does no anti-aliasing and no post-processing.
class SdlFrame {
 public:
  // A failed step leaves renderer_ null instead of throwing, so callers must check Ready before
  // the first Draw.
  SdlFrame(int width, int height, std::string fontPath) : width_(width), height_(height), fontPath_(fontPath) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (renderer_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  }
  // Frees in order of dependence: textures belong to the renderer, and the renderer draws into the
  // surface, so the surface goes last.
  ~SdlFrame() {
    for (auto& [key, texture] : texts_) SDL_DestroyTexture(texture.texture);
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  // The class owns raw SDL and font pointers; a copy would free them a second time.
  SdlFrame(const SdlFrame&) = delete;
  SdlFrame& operator=(const SdlFrame&) = delete;
  bool Ready() const { return renderer_ != nullptr; }

  // Needs Ready to be true. Later drawing covers earlier, so the world goes under the canvases,
  // and without an enabled camera the world is left out.
  void Draw(const Engine& engine) {
    SDL_SetRenderDrawColor(renderer_, 24, 26, 33, 255);
    SDL_RenderClear(renderer_);
    std::vector<const Canvas*> canvases;
    const Camera* camera = nullptr;
    std::vector<const RendererBase*> world;
    for (const auto& root : engine.Roots())
      if (root->ActiveSelf()) Collect(*root, canvases, camera, world);
    if (camera) DrawWorld(*camera, world);
    // Stable, so canvases with equal sortingOrder keep the order in which Collect met them and the
    // frame comes out the same each time.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (const Canvas* canvas : canvases) DrawElement(canvas->Owner(), 1);
    // SDL may queue draw commands; flushing carries them out here, so their cost falls inside the
    // timed call.
    SDL_RenderFlush(renderer_);
  }

 private:
  // The size is that of the rendered surface in pixels. The texture is owned by texts_ and
  // destroyed with the SdlFrame.
  struct Text {
    SDL_Texture* texture;
    int w, h;
  };

  // Opacity scales alpha alone. The clamp keeps the cast within a byte and the added 0.5 rounds:
  // 0.5 gives 127.5 + 0.5 = 128, and alpha 0.5 at opacity 0.5 gives 64.25, cut to 64.
  static SDL_Color ToSdl(Color c, float opacity) {
    auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255 + 0.5f); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a * opacity)};
  }

  // Walks parents before children, so the first enabled camera met is the one kept.
  void Collect(const SceneObject& o, std::vector<const Canvas*>& canvases, const Camera*& camera,
               std::vector<const RendererBase*>& world) {
    if (const auto* canvas = o.GetComponent<Canvas>(); canvas && canvas->Enabled()) {
      canvases.push_back(canvas);
      // Stops here because DrawElement walks everything below a canvas itself; going on would also
      // gather its descendants as world objects or further canvases.
      return;
    }
    if (const auto* c = o.GetComponent<Camera>(); c && c->Enabled() && !camera) camera = c;
    if (const auto* r = o.GetComponent<RendererBase>(); r && r->Enabled()) world.push_back(r);
    for (const auto& child : o.Children())
      if (child->ActiveSelf()) Collect(*child, canvases, camera, world);
  }

  void Polygon(const std::vector<Vec2>& points, SDL_Color color) {  // a fan from points[0]
    vertices_.clear();
    indices_.clear();
    for (const Vec2& p : points) vertices_.push_back({{p.x, p.y}, color, {0, 0}});
    // Four points give the triangles 0,1,2 and 0,2,3. Fewer than three points give no indices.
    for (int i = 1; i + 1 < static_cast<int>(points.size()); ++i) indices_.insert(indices_.end(), {0, i, i + 1});
    SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
  }

  // A rectangle given by its four corners in order: filled as one when its sides lie along the
  // pixel axes, else as two triangles.
  void Quad(const std::vector<Vec2>& p, SDL_Color color) {
    // Two patterns, because the first side may run along x or, after a quarter turn, along y. The
    // comparison is exact, so a side off by a rounding error takes the polygon path, which covers
    // the same area.
    const bool unturned = (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x) ||
                          (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y);
    if (!unturned) {
      Polygon(p, color);
      return;
    }
    // Opposite corners may come in either order, for instance when the shape is mirrored, and the
    // rectangle needs a width and height that are not negative.
    const float x0 = std::min(p[0].x, p[2].x), x1 = std::max(p[0].x, p[2].x);
    const float y0 = std::min(p[0].y, p[2].y), y1 = std::max(p[0].y, p[2].y);
    const SDL_FRect rect{x0, y0, x1 - x0, y1 - y0};
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_RenderFillRectF(renderer_, &rect);
  }

  // Corners bottom-left, bottom-right, top-right, top-left; `grow` local units added on each side.
  void Shape(const std::array<Vec2, 4>& c, Vec2 size, float grow, bool ellipse, const UIImage* fill, SDL_Color color) {
    // The midpoint of a diagonal is the centre; u and v run from it half a width and half a height
    // in pixels, so any turn or scale is already in them.
    const Vec2 centre = (c[0] + c[2]) * 0.5f;
    Vec2 u = (c[1] - c[0]) * 0.5f, v = (c[3] - c[0]) * 0.5f;
    // Growth is in local units but u and v are in pixels, so they are scaled by a ratio: width 100
    // with grow 5 gives 55 / 50 = 1.1. A zero size would divide by zero and is left ungrown.
    if (grow != 0 && size.x > 0 && size.y > 0) {
      u = u * ((size.x / 2 + grow) / (size.x / 2));
      v = v * ((size.y / 2 + grow) / (size.y / 2));
    }
    const bool filled = fill && fill->type == UIImage::Type::Filled;
    const float amount = filled ? fill->FillAmount() : 1;
    if (amount <= 0) return;
    std::vector<Vec2> points;
    bool quad = true;
    if (ellipse || (filled && fill->fillMethod == UIImage::FillMethod::Radial)) {
      const bool radial = filled && fill->fillMethod == UIImage::FillMethod::Radial;
      // Segments shrink with the fill, so amount 0.25 takes 12 steps over a quarter turn. At least
      // one step remains, so a sliver still has a triangle.
      const int steps = radial ? std::max(1, static_cast<int>(48 * amount)) : 48;
      const float sweep = radial ? amount * 2 * kPi : 2 * kPi;
      quad = false;
      points.push_back(centre);
      // One more rim point than steps: on a full turn the last point falls on the first and closes
      // the fan.
      for (int i = 0; i <= steps; ++i) {
        const float a = sweep * i / steps;
        const float s = std::sin(a), k = std::cos(a);
        // A rectangle's radial fill sweeps out to its corners; the fan's rim is pushed to them.
        const float reach = ellipse ? 1 : 1 / std::max(std::abs(s), std::abs(k));
        // Angle 0 points along v, the top side, and grows towards u, the right side. At 45 degrees
        // s and k are both about 0.707, so reach is about 1.414 and the point lands on the corner
        // centre + u + v.
        points.push_back(centre + (u * s + v * k) * reach);
      }
    } else if (filled && fill->fillMethod == UIImage::FillMethod::Horizontal) {
      // u is half the width, so amount 0.25 moves the right edge 0.5 u from the left side.
      const Vec2 bl = centre - u - v, tl = centre - u + v;
      points = {bl, bl + u * (2 * amount), tl + u * (2 * amount), tl};
    } else if (filled) {
      // Any other fill method lands here and grows from the bottom side up.
      const Vec2 bl = centre - u - v, br = centre + u - v;
      points = {bl, br, br + v * (2 * amount), bl + v * (2 * amount)};
    } else {
      points = {centre - u - v, centre + u - v, centre + u + v, centre - u + v};
    }
    if (quad)
      Quad(points, color);
    else
      Polygon(points, color);
  }

  // Colour is not in the key, since the caller tints the texture. The returned pointer stays good
  // as texts are added, because map nodes do not move. Null means the text could not be made; that
  // is not cached, so the next call tries again.
  const Text* TextFor(const TextLabel& label, int pixels, int wrap) {
    const auto key = std::make_tuple(label.Text(), pixels, wrap, label.bold);
    if (auto it = texts_.find(key); it != texts_.end()) return &it->second;
    // A reference into the map, so the font opened below is stored by the assignment itself.
    TTF_Font*& font = fonts_[{pixels, label.bold}];
    if (!font) {
      font = TTF_OpenFont(fontPath_.c_str(), pixels);
      if (!font) return nullptr;
      if (label.bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    }
    // Rendered white because the colour modulation multiplies: white times the tint is the tint.
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, label.Text().c_str(), {255, 255, 255, 255}, wrap);
    if (!s) return nullptr;
    Text text{SDL_CreateTextureFromSurface(renderer_, s), s->w, s->h};
    SDL_FreeSurface(s);
    if (!text.texture) return nullptr;
    SDL_SetTextureBlendMode(text.texture, SDL_BLENDMODE_BLEND);
    return &texts_.emplace(key, text).first->second;
  }

  // Draws an object before its children, so children lie on top. Group opacities multiply down the
  // tree, and at zero the whole subtree is skipped. An object without a LayoutRect draws nothing
  // itself but its children are still visited.
  void DrawElement(const SceneObject& o, float opacity) {
    if (const auto* group = o.GetComponent<CanvasGroup>(); group && group->Enabled()) opacity *= group->Opacity();
    if (opacity <= 0) return;
    if (const auto* rect = o.GetComponent<LayoutRect>()) {
      const std::array<Vec2, 4> c = LayoutRectPixelCorners(*rect, width_, height_);
      const Vec2 size = rect->RectMax() - rect->RectMin();
      if (const auto* image = o.GetComponent<UIImage>(); image && image->Enabled()) {
        const bool ellipse = image->shape == UIImage::Shape::Circle;
        Color color = image->Color();
        // The outline is a larger shape drawn beneath the image. It gets no fill, so it stays
        // whole under a partly filled image, and it fades with the image's own alpha.
        if (const auto* outline = o.GetComponent<OutlineEffect>();
            outline && outline->Enabled() && outline->Width() > 0)
          Shape(c, size, outline->Width(), ellipse, nullptr, ToSdl(outline->color, color.a * opacity));
        Shape(c, size, 0, ellipse, image, ToSdl(color, opacity));
      }
      if (const auto* label = o.GetComponent<TextLabel>(); label && label->Enabled() && !label->Text().empty()) {
        // Pixels per local unit, measured along the bottom side so that a turn does not change it:
        // 200 units spanning 100 pixels give 0.5, and font size 40 becomes 20 pixels.
        const float ppu = size.x > 0 ? (c[1] - c[0]).Length() / size.x : 0;
        const int pixels = static_cast<int>(std::lround(label->FontSize() * ppu));
        if (pixels >= 2) {
          if (const Text* text = TextFor(*label, std::min(pixels, 400), static_cast<int>(size.x * ppu))) {
            const SDL_Color tint = ToSdl(label->Color(), opacity);
            SDL_SetTextureColorMod(text->texture, tint.r, tint.g, tint.b);
            SDL_SetTextureAlphaMod(text->texture, tint.a);
            const Vec2 centre = (c[0] + c[2]) * 0.5f;
            // Keeps the texture's own size, so the glyphs are not resampled by scaling, and
            // centres it on the rectangle.
            const SDL_FRect to{centre.x - text->w / 2.f, centre.y - text->h / 2.f, static_cast<float>(text->w),
                               static_cast<float>(text->h)};
            // The direction of the bottom side in degrees. SDL turns the copy about the middle of
            // its target, so the label stays centred.
            const double angle = std::atan2(c[1].y - c[0].y, c[1].x - c[0].x) * 180 / kPi;
            SDL_RenderCopyExF(renderer_, text->texture, nullptr, &to, angle, nullptr, SDL_FLIP_NONE);
          }
        }
      }
    }
    for (const auto& child : o.Children())
      if (child->ActiveSelf()) DrawElement(*child, opacity);
  }

  void DrawWorld(const Camera& camera, std::vector<const RendererBase*>& renderers) {
    const CanvasFit fit = FitCanvas(Canvas::kReferenceSize, width_, height_);
    std::stable_sort(renderers.begin(), renderers.end(),
                     [](const RendererBase* a, const RendererBase* b) { return a->sortingOrder < b->sortingOrder; });
    for (const RendererBase* r : renderers) {
      const SceneObject& o = r->Owner();
      auto project = [&](Vec3 local) {
        // The viewport runs from 0 to 1 while the canvas fit takes reference units around the
        // centre, so 0.5 maps to 0 and 1 to half the reference size.
        const Vec3 v = camera.WorldToViewportPoint(o.TransformPoint(local));
        return fit.ToPixels({(v.x - 0.5f) * Canvas::kReferenceSize.x, (v.y - 0.5f) * Canvas::kReferenceSize.y});
      };
      // Stands for renderers that give nothing else: a white unit square, as for a mesh without a
      // material.
      Color color{1, 1, 1, 1};
      Vec2 half{0.5f, 0.5f};
      bool ellipse = false;
      if (const auto* sprite = dynamic_cast<const SpriteRenderer*>(r)) {
        color = sprite->Color();
        half = sprite->size * 0.5f;
        ellipse = sprite->shape == SpriteRenderer::Shape::Circle;
      } else if (const auto* mesh = dynamic_cast<const MeshRenderer*>(r); mesh && mesh->Material()) {
        color = mesh->Material()->color;
      }
      // Comes after the sprite and material colours because a property block overrides both.
      if (r->PropertyBlock().HasColor(kColorProperty)) color = r->PropertyBlock().GetColor(kColorProperty);
      const std::array<Vec2, 4> c = {project({-half.x, -half.y, 0}), project({half.x, -half.y, 0}),
                                     project({half.x, half.y, 0}), project({-half.x, half.y, 0})};
      Shape(c, half * 2.f, 0, ellipse, nullptr, ToSdl(color, 1));
    }
  }

  int width_, height_;
  std::string fontPath_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::map<std::tuple<std::string, int, int, bool>, Text> texts_;
  // Members, not locals, so that Polygon reuses their memory from shape to shape.
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
};

}  // namespace

bool RunRendererComparison(int rounds) {
  std::string searched;
  const std::string font = LocateShippedFont(false, searched);
  if (font.empty() || TTF_Init() != 0) {
    std::fprintf(stderr, "renderer peer: no font to draw text with (searched %s)\n", searched.c_str());
    return false;
  }
  Engine engine;
  RegisterScenes(engine);
  engine.LoadScene("tween-gallery");
  // The engine is advanced only here, so every later draw by either side sees the same moment.
  engine.Run(0.5);  // every member on its way

  bool ok = true;
  for (const auto& [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}}) {
    // Lives inside the loop body, so its fonts are closed before TTF_Quit runs below.
    SdlFrame peer(w, h, font);
    if (!peer.Ready()) {
      std::fprintf(stderr, "renderer peer: SDL's software renderer cannot start: %s\n", SDL_GetError());
      ok = false;
      break;
    }
    RendererOptions one, four;
    one.threads = 1;
    four.threads = 4;
    Renderer ours(one), banded(four);
    PixelBuffer frame(w, h);
    const std::string size = std::to_string(w) + " x " + std::to_string(h);
    // Fewer calls for the larger frame keep the rounds similar in pixels: 20 x 518400 is about
    // 10.4 million, 6 x 2073600 about 12.4 million.
    const int calls = w < 1000 ? 20 : 6;
    Comparison single{"gallery frame " + size + ", 1 thread",
                      "<= 0.5",
                      0.5,
                      calls,
                      [&] { ours.Draw(engine, frame); },
                      [&] { peer.Draw(engine); }};
    Print(single, Run(single, rounds));
    Comparison threads{"gallery frame " + size + ", 4 threads",
                       "-",
                       0,
                       calls,
                       [&] { banded.Draw(engine, frame); },
                       [&] { peer.Draw(engine); }};
    // The peer is the same object as in the comparison above, so its text textures are already
    // cached.
    Print(threads, Run(threads, rounds));
  }
  TTF_Quit();
  return ok;
}

}  // namespace procession::peers
