// The bearer team's costs. A logic step of the dance run demo mid-run with the team of eight
// characters dancing (ragdolls off), the physics phase timed on its own; and eight ragdolls falling
// at once: the physics step, and the frame drawn at 540 x 960. Heap allocations are counted by the
// shared allocation counter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <tuple>

#include "app/scenes.h"
#include "app/scenes/dance_autoplay.h"
#include "app/scenes/dance_run_demo.h"
#include "app/scenes/team_demo.h"
#include "bench/allocation_counter.h"
#include "dance/fx_manager.h"
#include "dance/ui_dance_button_area.h"
#include "platform/audio/audio.h"
#include "platform/canvas/renderer.h"
#include "platform/core/engine.h"
#include "platform/io/settings.h"
#include "platform/motion/physics.h"
#include "screens/ui_game.h"

namespace procession {
namespace {

using Clock = std::chrono::steady_clock;

// A scene on an engine of its own, its settings in memory.
struct Scene {
  explicit Scene(const char* name) : settings(std::filesystem::path()) {
    Log::SetMinimumLevel(LogLevel::Warning);
    Settings::SetCurrent(&settings);
    audio.OpenNullOutput(engine);
    RegisterScenes(engine);
    engine.LoadScene(name);
  }
  ~Scene() { Settings::SetCurrent(nullptr); }

  Engine engine;
  SettingsStore settings;
  AudioSystem audio;
};

void BM_DanceRunStepWithTeam(benchmark::State& state) {
  Scene scene(kDanceRunDemoScene);
  FxManager& fx = *FxManager::instance;
  fx.danceData->timeRange.y = 1e6f;  // the run never ends
  std::string error;
  StartDanceAutoplay(scene.engine, 1, error);
  scene.engine.Run(6);  // inside the active range, the trails filled, taps counted
  UIDanceButtonArea& area = *UIGame::instance->areaDanceButton;

  // Allocations of the steps in which no marker is spawned, hit or destroyed (the trail's own
  // costs, measured by the dance run benchmarks), counted outside the timing.
  auto markers = [&area] {
    size_t alive = 0, hit = 0;
    for (const auto& beat : area.trailBeats) {
      alive += beat->GetSceneObject() ? 1 : 0;
      hit += beat->Hitted() ? 1 : 0;
    }
    return std::tuple{area.trailBeats.size(), alive, hit};
  };
  size_t quietSteps = 0;
  long long quietAllocations = 0;
  for (int i = 0; i < 4096; ++i) {
    const auto before = markers();
    const long long counted = allocations.load();
    scene.engine.Step();
    const long long made = allocations.load() - counted;
    if (markers() == before) {
      ++quietSteps;
      quietAllocations += made;
    }
  }

  // The timed steps are the game's logic: the physics phase is held back by a step too long to
  // come due (ragdolls off, nothing in the game reads the bodies). Then the physics step is timed
  // on its own and reported per physics step and per logic step.
  PhysicsWorld& world = PhysicsWorld::For(scene.engine);
  const float physicsStep = world.FixedStep();
  world.SetFixedStep(1e9f);
  for (auto _ : state) scene.engine.Step();
  world.SetFixedStep(physicsStep);
  constexpr int kPhysicsSteps = 512;
  const auto start = Clock::now();
  for (int i = 0; i < kPhysicsSteps; ++i) world.StepOnce();
  const double physicsUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kPhysicsSteps;
  state.counters["physics_step_us"] = physicsUs;
  state.counters["physics_us_per_logic_step"] = physicsUs * Engine::kFixedStep / physicsStep;
  state.counters["bodies"] = static_cast<double>(world.BodyCount());
  if (quietAllocations > 0) state.SkipWithError("a step without a marker's spawn, hit or destruction allocated");
  state.counters["allocs_per_quiet_step"] = static_cast<double>(quietAllocations) / static_cast<double>(quietSteps);
}
BENCHMARK(BM_DanceRunStepWithTeam)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The team demo just after its fall: eight ragdolls (the leader, six bearers, the body) and the
// coffin coming down at once. Every second of game time the team stands again and falls anew.
struct Fall {
  Fall() : scene(kTeamDemoScene) {
    scene.engine.FindObject("Director")->SetActive(false);
    scene.engine.Run(1);
    team = scene.engine.FindObject("Bearer Team")->GetComponent<FXCoffinTeam>();
    team->SetFallen(true);
  }
  void Again() {
    team->SetFallen(false);
    scene.engine.Run(0.05);
    team->SetFallen(true);
  }

  Scene scene;
  FXCoffinTeam* team = nullptr;
};

void BM_EightRagdollsPhysicsStep(benchmark::State& state) {
  Fall fall;
  PhysicsWorld& world = PhysicsWorld::For(fall.scene.engine);
  int steps = 0;
  for (auto _ : state) {
    world.StepOnce();
    if (++steps % 120 == 0) {
      state.PauseTiming();
      fall.Again();
      state.ResumeTiming();
    }
  }
  state.counters["bodies"] = static_cast<double>(world.BodyCount());
  state.counters["joints"] = static_cast<double>(world.JointCount());
}
BENCHMARK(BM_EightRagdollsPhysicsStep)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_EightRagdollsFrame540x960(benchmark::State& state) {
  Fall fall;
  Renderer renderer;
  PixelBuffer frame(540, 960);
  renderer.Draw(fall.scene.engine, frame);  // fonts opened, text cached
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fall.scene.engine.Run(1.0 / 60);
    if (++frames % 60 == 0) fall.Again();
    state.ResumeTiming();
    renderer.Draw(fall.scene.engine, frame);
    benchmark::DoNotOptimize(frame.Data());
  }
}
BENCHMARK(BM_EightRagdollsFrame540x960)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace procession
