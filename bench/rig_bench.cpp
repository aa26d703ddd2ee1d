// The bearer team's platform load: eight characters animated by their controllers in one logic
// step (no heap allocation once warm: the benchmark fails if a warm step allocates), eight ragdolls
// falling at once (one physics step, with the allocations counted), and a frame of those eight
// figures drawn at 540 x 960. This program replaces the global allocation functions to count them.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/figure.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/sdl/renderer.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // the replacements pair malloc with free
#endif

void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace procession {
namespace {

// Eight bearers on a floor, each with its controller and a kinematic ragdoll.
struct Team {
  explicit Team(bool fall) {
    engine.MakeCurrent();
    std::string error;
    if (!LoadAnimationStateMachine(AssetPath("animation/bearer.machine.json").string(), machine, error)) {
      Log::Error(error);
      std::abort();
    }
    SceneObject& camera = engine.CreateObject("Camera");
    camera.SetLocalPosition({0, 1, -10});
    auto& cam = camera.AddComponent<Camera>();
    cam.orthographic = true;
    cam.orthographicSize = 4;
    SceneObject& ground = engine.CreateObject("Ground");
    ground.SetLocalPosition({0, -0.5f, 0});
    ground.AddComponent<BoxCollider>().size = {40, 1};
    for (int i = 0; i < 8; ++i) {
      SceneObject& root = engine.CreateObject("Bearer " + std::to_string(i));
      root.SetLocalPosition({-3.5f + i * 1.0f, 0, 0});
      FigureStyle style;
      style.sortingOrder = 10 * i;
      BuildFigure(root, *machine->skeleton, style);
      AddRagdoll(root, *machine->skeleton, -1 - i);
      auto& c = root.AddComponent<AnimationController>();
      c.SetStateMachine(machine);
      c.SetLayerWeight(i % 2 ? 2 : 3, 1);
      c.SetFloat("CycleOffset", 0.1f * i);
      controllers.push_back(&c);
      roots.push_back(&root);
    }
    engine.Run(0.5);
    if (fall) {
      for (auto* c : controllers) c->SetEnabled(false);
      for (auto* root : roots) SetDynamic(*root);
    }
  }
  static void SetDynamic(SceneObject& o) {
    if (auto* b = o.GetComponent<RigidBody>()) b->SetIsKinematic(false);
    for (const auto& child : o.Children()) SetDynamic(*child);
  }

  Engine engine;
  std::shared_ptr<const AnimationStateMachine> machine;
  std::vector<AnimationController*> controllers;
  std::vector<SceneObject*> roots;
};

void BM_EightCharactersAnimatedInOneStep(benchmark::State& state) {
  Team team(false);
  for (auto* c : team.controllers) c->SetTrigger("Dance_2");
  team.engine.Run(0.5);  // warm: through the cross-fade and a few physics steps
  const long before = allocations.load();
  for (auto _ : state) {
    for (auto* c : team.controllers) c->SetTrigger("Dance_2");  // the driver writes it every frame
    counting = true;
    team.engine.Step();
    counting = false;
  }
  const long warm = allocations.load() - before;
  state.counters["allocations"] = static_cast<double>(warm);
  if (warm > 0) state.SkipWithError("a warm step allocated");
}
BENCHMARK(BM_EightCharactersAnimatedInOneStep);

void BM_EightRagdollsOnePhysicsStep(benchmark::State& state) {
  Team team(true);
  PhysicsWorld& world = PhysicsWorld::For(team.engine);
  allocations = 0;
  long steps = 0;
  for (auto _ : state) {
    counting = true;
    world.StepOnce();
    counting = false;
    // Start again from the top once they have all landed, so that every sample is of falling bodies.
    if (++steps % 240 == 0) {
      state.PauseTiming();
      for (size_t i = 0; i < team.roots.size(); ++i) team.roots[i]->SetPosition({-3.5f + i * 1.0f, 1.5f, 0});
      state.ResumeTiming();
    }
  }
  state.counters["allocations_per_step"] =
      benchmark::Counter(static_cast<double>(allocations.load()) / static_cast<double>(steps));
}
BENCHMARK(BM_EightRagdollsOnePhysicsStep);

void BM_EightFallingFiguresDrawnAt540x960(benchmark::State& state) {
  Team team(true);
  team.engine.Run(0.4);
  Renderer renderer;
  PixelBuffer frame(540, 960);
  for (auto _ : state) renderer.Draw(team.engine, frame);
}
BENCHMARK(BM_EightFallingFiguresDrawnAt540x960);

}  // namespace
}  // namespace procession
