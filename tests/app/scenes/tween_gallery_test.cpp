#include "app/scenes/tween_gallery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/canvas/renderer.h"
#include "platform/canvas/ui.h"

namespace procession {
namespace {

constexpr int kWidth = 540, kHeight = 960;
constexpr double kCycle = 2;  // every cell goes In for a second and Out for a second
constexpr int kCells = 12;

struct Rect {
  int x0, y0, x1, y1;
};

// The pixels of grid cell `index` (two columns of 500 x 280 canvas units).
Rect CellRect(int index) {
  const CanvasFit fit = FitCanvas(Canvas::kReferenceSize, kWidth, kHeight);
  const float x = index % 2 == 0 ? -270.f : 270.f;
  const float y = 668.f - 294.f * static_cast<float>(index / 2);
  auto px = [&](float cx) { return static_cast<int>(fit.center.x + cx * fit.scale); };
  auto py = [&](float cy) { return static_cast<int>(fit.center.y - cy * fit.scale); };
  return {px(x - 250), py(y + 140), px(x + 250), py(y - 140)};
}

// The share of a cell's pixels that differ by more than a faint shade between two frames.
double Differing(const PixelBuffer& a, const PixelBuffer& b, const Rect& r) {
  int differing = 0, all = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const uint8_t* p = a.Data() + (static_cast<size_t>(y) * kWidth + x) * 4;
      const uint8_t* q = b.Data() + (static_cast<size_t>(y) * kWidth + x) * 4;
      bool differs = false;
      for (int c = 0; c < 3; ++c) differs |= std::abs(p[c] - q[c]) > 8;
      differing += differs;
      ++all;
    }
  return static_cast<double>(differing) / all;
}

TEST(TweenGallery, EveryCellMovesWithinACycleAndLooksTheSameOneCycleLater) {
  Engine engine;
  RegisterTweenGallery(engine);
  engine.LoadScene("tween-gallery");
  Renderer renderer;
  // Mid-In of the first cycle, mid-Out of it, then the same moment of the next two cycles.
  const double moments[] = {0.6, 1.6, 0.6 + kCycle, 0.6 + 2 * kCycle};
  std::vector<PixelBuffer> frames;
  for (double at : moments) {
    while (engine.RealNow() + Engine::kFixedStep <= at + 1e-9) engine.Step(Engine::kFixedStep);
    frames.emplace_back(kWidth, kHeight);
    renderer.Draw(engine, frames.back());
  }
  for (int cell = 0; cell < kCells; ++cell) {
    const Rect r = CellRect(cell);
    EXPECT_GT(Differing(frames[0], frames[1], r), 0.005) << "cell " << cell << " moves within a cycle";
    EXPECT_LT(Differing(frames[0], frames[2], r), 0.002) << "cell " << cell << " one cycle later";
    EXPECT_LT(Differing(frames[0], frames[3], r), 0.002) << "cell " << cell << " two cycles later";
  }
}

}  // namespace
}  // namespace procession
