// A particle system's cost per logic step with a full store, and the proof that emitting and dying
// allocate nothing once the store is warm. Sparks of a hit are the common case: a few hundred
// particles at most, stepped 1024 times a second.
#include <benchmark/benchmark.h>

#include "bench/allocation_counter.h"
#include "platform/canvas/particle_system.h"
#include "platform/canvas/pointer.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"

namespace procession {
namespace {

// One engine step with a system emitting 400 a second for half-second lives (about 200 alive) and
// a burst of 10 every step, capped at 256.
void BM_ParticleStep(benchmark::State& state) {
  Engine engine;
  auto& sparks = engine.CreateObject("Sparks").AddComponent<ParticleSystem>();
  sparks.startLifetime = {0.3f, 0.7f};
  sparks.gravity = {0, -600, 0};
  sparks.emissionRate = 400;
  sparks.Play();
  engine.Run(1);  // warm: the store is full and steady
  const long long before = allocations.load();
  for (auto _ : state) {
    sparks.Emit(10);
    engine.Step();
  }
  state.counters["allocs_per_step"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
  state.counters["alive"] = static_cast<double>(sparks.ParticleCount());
}
BENCHMARK(BM_ParticleStep)->Unit(benchmark::kMicrosecond);

// Routing one press through a canvas of 64 buttons: the hit-test walks the elements in reverse
// drawing order.
void BM_RoutePress(benchmark::State& state) {
  struct Button : Component, PointerHandler {
    int downs = 0;
    void OnPointerDown(const PointerEvent&) override { ++downs; }
  };
  Engine engine;
  SceneObject& canvas = engine.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<LayoutRect>();
  auto& router = canvas.AddComponent<InputRouter>();
  Button* first = nullptr;
  for (int i = 0; i < 64; ++i) {
    SceneObject& o = engine.CreateObject("Button", &canvas);
    auto& rect = o.AddComponent<LayoutRect>();
    rect.SetSizeDelta({100, 100});
    rect.SetAnchoredPosition({static_cast<float>(i % 8) * 120 - 420, static_cast<float>(i / 8) * 120 - 420});
    Button& b = o.AddComponent<Button>();
    if (!first) first = &b;
  }
  InputEvent down;
  down.kind = InputEvent::Kind::PointerDown;
  down.position = {-420, -420};  // the first button: drawn first, found last
  down.pointerId = 1;
  for (auto _ : state) router.Route(down);
  if (first->downs == 0) state.SkipWithError("the press reached no button");
}
BENCHMARK(BM_RoutePress)->Unit(benchmark::kMicrosecond);

// Pointer moves over a scene of 32 canvases, each with one button: the drawing order of the canvases
// is kept between events, so a move costs the hit-test alone.
void BM_RouteMoveOverManyCanvases(benchmark::State& state) {
  struct Button : Component, PointerHandler {
    int enters = 0;
    void OnPointerEnter(const PointerEvent&) override { ++enters; }
  };
  Engine engine;
  auto& router = engine.CreateObject("Router").AddComponent<InputRouter>();
  Button* lowest = nullptr;
  for (int i = 0; i < 32; ++i) {
    SceneObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>().sortingOrder = (i * 7) % 32;  // scene order differs from drawing order
    canvas.AddComponent<LayoutRect>();
    SceneObject& o = engine.CreateObject("Button", &canvas);
    auto& rect = o.AddComponent<LayoutRect>();
    rect.SetSizeDelta({100, 100});
    rect.SetAnchoredPosition({static_cast<float>(i % 8) * 120 - 420, static_cast<float>(i / 8) * 120 - 420});
    Button& b = o.AddComponent<Button>();
    if (i == 0) lowest = &b;  // sorting order 0: drawn first, found last
  }
  InputEvent move;
  move.kind = InputEvent::Kind::PointerMove;
  move.pointerId = 0;
  const Vec2 on{-420, -420}, off{500, 800};
  bool over = false;
  for (auto _ : state) {
    move.position = over ? off : on;  // alternate, so every move enters or leaves the button
    over = !over;
    router.Route(move);
  }
  if (lowest->enters == 0) state.SkipWithError("the moves reached no button");
}
BENCHMARK(BM_RouteMoveOverManyCanvases)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace procession
