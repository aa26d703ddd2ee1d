// The software renderer's cost per frame. The window draws every displayed frame with it, so a
// frame of the tween gallery at the window's default size must leave room for 60 frames a second;
// writing a picture is for the headless runner and may cost more.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/scenes.h"
#include "platform/canvas/renderer.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"

namespace procession {
namespace {

// The gallery half a second in, every member on its way.
struct Gallery {
  Gallery() {
    RegisterScenes(engine);
    engine.LoadScene("tween-gallery");
    engine.Run(0.5);
  }
  Engine engine;
};

void BM_DrawGalleryFrame(benchmark::State& state) {
  Gallery gallery;
  RendererOptions options;
  options.threads = static_cast<int>(state.range(2));
  Renderer renderer(options);
  PixelBuffer frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  renderer.Draw(gallery.engine, frame);  // fonts opened, text cached
  for (auto _ : state) {
    renderer.Draw(gallery.engine, frame);
    benchmark::DoNotOptimize(frame.Data());
  }
}
// Width, height and drawing threads. The window's frame has a sixtieth of a second.
BENCHMARK(BM_DrawGalleryFrame)
    ->ArgsProduct({{540}, {960}, {1, 4}})
    ->ArgsProduct({{1080}, {1920}, {1, 4}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The gallery standing still, as an idle page does: Redraw walks the scene and compares its draw
// list with the last frame's, and touches no pixel. Next to it, a drawing of the same frame.
void BM_RedrawUnchangedGallery(benchmark::State& state) {
  Gallery gallery;
  RendererOptions options;
  options.threads = 1;
  Renderer renderer(options);
  PixelBuffer frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  renderer.Draw(gallery.engine, frame);
  for (auto _ : state) {
    if (renderer.Redraw(gallery.engine, frame)) state.SkipWithError("the still gallery was drawn again");
    benchmark::DoNotOptimize(frame.Data());
  }
}
BENCHMARK(BM_RedrawUnchangedGallery)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMicrosecond);

// Labels whose text changes every frame (counters, a line of Arabic in display order, a wrapped
// paragraph): the text cache holds nothing from the frame before, so shaping and rasterising the
// glyphs is most of the cost.
void BM_DrawChangingText(benchmark::State& state) {
  Engine engine;
  SceneObject& canvas = engine.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<LayoutRect>();
  const char* const lines[] = {
      "156 COMBO",
      "100.00% Hit",
      "\uFEEF\uFEAE\uFE9C\uFEDF\uFE8D \uFEF1\uFEAD\uFEED\uFEED",
      "F or left arrow: LEFT     J or right arrow: RIGHT\nspace: tap     Escape: pause",
      "A funeral to remember, carried through the streets of the old town at the pace of the band",
  };
  std::vector<TextLabel*> labels;
  for (int i = 0; i < 5; ++i) {
    SceneObject& o = engine.CreateObject("Label", &canvas);
    auto& rect = o.AddComponent<LayoutRect>();
    rect.SetSizeDelta({900, 300});
    rect.SetAnchoredPosition({0, 700.f - 350 * i});
    auto& label = o.AddComponent<TextLabel>();
    label.SetFontSize(i < 2 ? 72 : 40);
    label.bold = i < 2;
    labels.push_back(&label);
  }
  RendererOptions options;
  options.threads = 1;
  Renderer renderer(options);
  PixelBuffer frame(540, 960);
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) labels[i]->SetText(std::string(lines[i]) + " " + std::to_string(n));
    ++n;
    renderer.Draw(engine, frame);
    benchmark::DoNotOptimize(frame.Data());
  }
}
BENCHMARK(BM_DrawChangingText)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WriteGalleryPng(benchmark::State& state) {
  Gallery gallery;
  Renderer renderer;
  PixelBuffer frame(540, 960);
  renderer.Draw(gallery.engine, frame);
  const std::string path = (std::filesystem::temp_directory_path() / "procession-bench-frame.png").string();
  std::string error;
  for (auto _ : state)
    if (!WritePng(frame, path, error)) state.SkipWithError(error.c_str());
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteGalleryPng)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace procession
