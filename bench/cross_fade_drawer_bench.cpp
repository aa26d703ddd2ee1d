// Camera cuts as cross-fades: the blend of two frames alone, and a frame of "SC Main" drawn while
// a cut fades (two drawings and the blend) beside the same frame drawn plainly.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/scenes.h"
#include "dance/comfort_options.h"
#include "dance/fx_manager.h"
#include "platform/audio/audio.h"
#include "platform/canvas/cross_fade_drawer.h"
#include "platform/canvas/renderer.h"
#include "platform/canvas/vcam.h"
#include "platform/core/engine.h"
#include "platform/io/settings.h"

namespace procession {
namespace {

void BM_BlendPixels(benchmark::State& state) {
  PixelBuffer into(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  PixelBuffer from(into.Width(), into.Height());
  from.Fill({200, 100, 50, 255});
  for (auto _ : state) {
    BlendPixels(into, from, 0.5f);
    benchmark::DoNotOptimize(into.Data());
  }
}
BENCHMARK(BM_BlendPixels)->Args({540, 960})->Args({1080, 1920});

// The menu of "SC Main" just after a cut to another shot, with ReduceMotion on; time stands still,
// so every iteration draws the same fading frame. range(0): 1 draws through the fade, 0 plainly.
void BM_MainSceneFrameInACut(benchmark::State& state) {
  Log::SetMinimumLevel(LogLevel::Warning);
  SettingsStore settings{std::filesystem::path()};
  Settings::SetCurrent(&settings);
  Settings::SetInt(ComfortOptions::kReduceMotionKey, 1);
  {
    Engine engine;
    AudioSystem audio;
    audio.OpenNullOutput(engine);
    RegisterScenes(engine);
    engine.LoadScene("SC Main");
    engine.Run(1.0);
    FxManager::instance->SetActiveCameraName("Wide");
    engine.Step();
    Renderer renderer(RendererOptions::FromSettings());
    CrossFadeDrawer drawer;
    PixelBuffer frame(540, 960);
    if (!CameraBrain::FadingIn(engine)) state.SkipWithError("no fade under way");
    for (auto _ : state) {
      if (state.range(0))
        drawer.Draw(renderer, engine, frame);
      else
        renderer.Draw(engine, frame);
      benchmark::DoNotOptimize(frame.Data());
    }
  }
  Settings::SetCurrent(nullptr);
}
BENCHMARK(BM_MainSceneFrameInACut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace procession
