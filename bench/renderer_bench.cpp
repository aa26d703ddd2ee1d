// The software renderer's cost per frame. The window draws every displayed frame with it, so a
// frame of the tween gallery at the window's default size must leave room for 60 frames a second;
// writing a picture is for the headless runner and may cost more.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/scenes.h"
#include "platform/core/engine.h"
#include "platform/sdl/renderer.h"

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
