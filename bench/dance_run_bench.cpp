// The dance run demo mid-run: one logic step with both trails busy and about 16 markers alive, and
// the spawn-hit-destroy cycle of one marker, with the heap allocations of each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "app/scenes.h"
#include "app/scenes/dance_autoplay.h"
#include "app/scenes/dance_run_demo.h"
#include "bench/allocation_counter.h"
#include "dance/fx_manager.h"
#include "dance/ui_dance_button_area.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/io/settings.h"
#include "screens/ui_game.h"

namespace procession {
namespace {

// The demo scene, its settings in memory, its run started and stretched so that it never ends.
struct DemoRun {
  DemoRun() : settings(std::filesystem::path()) {
    Log::SetMinimumLevel(LogLevel::Warning);
    Settings::SetCurrent(&settings);
    audio.OpenNullOutput(engine);
    RegisterScenes(engine);
    engine.LoadScene(kDanceRunDemoScene);
    FxManager& fx = *FxManager::instance;
    fx.danceData->timeRange.y = 1e6f;  // the same level object the run is started with
    fx.danceData->beatTime = 0.25f;    // four markers a second ...
    area = UIGame::instance->areaDanceButton.Get();
    area->SetTrailTime(3);  // ... each alive for 3 s of travel and 1 s after its hit
  }
  ~DemoRun() { Settings::SetCurrent(nullptr); }

  size_t AliveMarkers() const {
    return static_cast<size_t>(std::count_if(area->trailBeats.begin(), area->trailBeats.end(),
                                             [](const Record<UITrailBeat>& b) { return b->GetSceneObject(); }));
  }

  Engine engine;
  SettingsStore settings;
  AudioSystem audio;
  UIDanceButtonArea* area = nullptr;
};

void BM_DanceRunStep(benchmark::State& state) {
  DemoRun run;
  std::string error;
  StartDanceAutoplay(run.engine, 1, error);
  run.engine.Run(12);  // the run has started and both trails have filled

  // Allocations of the steps that neither spawn nor destroy a marker, counted outside the timing.
  size_t quietSteps = 0, alive = 0;
  long long quietAllocations = 0;
  for (int i = 0; i < 4096; ++i) {
    const size_t spawned = run.area->trailBeats.size(), before = run.AliveMarkers();
    const long long counted = allocations.load();
    run.engine.Step();
    const long long made = allocations.load() - counted;
    const size_t after = run.AliveMarkers();
    alive += after;
    if (run.area->trailBeats.size() == spawned && after == before) {
      ++quietSteps;
      quietAllocations += made;
    }
  }

  if (quietAllocations > 0) state.SkipWithError("a step that neither spawns nor destroys a marker allocated");
  for (auto _ : state) run.engine.Step();

  state.counters["markers_alive"] = static_cast<double>(alive) / 4096;
  state.counters["allocs_per_quiet_step"] = static_cast<double>(quietAllocations) / static_cast<double>(quietSteps);
  state.counters["quiet_steps"] = static_cast<double>(quietSteps);
}
BENCHMARK(BM_DanceRunStep)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One marker spawned, given its first step, hit and destroyed at the end of a second step, on the
// demo scene with its run held back (so nothing else spawns); the two idle steps are included.
void BM_TrailBeatSpawnHitDestroy(benchmark::State& state) {
  DemoRun run;
  run.engine.FindObject("Director")->SetActive(false);
  run.engine.Run(0.1);
  size_t cycles = 0;
  long long spawn = 0, hit = 0, destroy = 0;
  for (auto _ : state) {
    long long mark = allocations.load();
    run.area->GenTrailBeat(DanceSheetData::PosType::L);
    UITrailBeat& beat = *run.area->trailBeats.back();
    run.engine.Step();
    spawn += allocations.load() - mark;
    mark = allocations.load();
    beat.Hit();
    hit += allocations.load() - mark;
    mark = allocations.load();
    run.engine.Destroy(beat.Owner());
    run.engine.Step();
    destroy += allocations.load() - mark;
    if (++cycles % 1024 == 0) {  // the list keeps every record; drop them outside the timing
      state.PauseTiming();
      run.area->trailBeats.clear();
      state.ResumeTiming();
    }
  }
  const double n = static_cast<double>(cycles);
  state.counters["allocs_spawn"] = static_cast<double>(spawn) / n;  // the copy of the template, first step
  state.counters["allocs_hit"] = static_cast<double>(hit) / n;      // sparks, tweens, score, combo text
  state.counters["allocs_destroy"] = static_cast<double>(destroy) / n;
}
BENCHMARK(BM_TrailBeatSpawnHitDestroy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace procession
