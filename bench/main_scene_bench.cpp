// The game scene "SC Main": one logic step mid-run on the busiest level (the last, at 144 BPM) played
// by autoplay from the menu, with the heap allocations of the quiet steps (no marker spawned, hit or
// destroyed) and of the others; the time from an empty engine to the first frame drawn at 540 x 960
// with the level data and the music loaded; the time from the press that starts a run to its first
// frame; the peak resident memory of a whole autoplayed level; and every level's frames as the
// window makes them, at both sizes: the longest, the 99th percentile and the peak memory.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/scenes.h"
#include "app/scenes/main_scene/main_scene.h"
#include "bench/allocation_counter.h"
#include "dance/fx_manager.h"
#include "dance/game_manager.h"
#include "dance/level_loader.h"
#include "dance/ui_dance_button_area.h"
#include "platform/audio/audio.h"
#include "platform/canvas/pointer.h"
#include "platform/canvas/renderer.h"
#include "platform/core/engine.h"
#include "platform/core/input_event.h"
#include "platform/io/settings.h"
#include "screens/ui_game.h"
#include "sound/audio_data.h"

namespace procession {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBusiestEntry = 3;  // "The Last Parade": the most markers a second

// "SC Main" on an engine of its own, its settings in memory with every level unlocked.
struct MainScene {
  MainScene() : settings(std::filesystem::path()) {
    Log::SetMinimumLevel(LogLevel::Warning);
    Settings::SetCurrent(&settings);
    Settings::SetInt(GameManager::kLevelKey, GameManager::kLastLevel);
    audio.OpenNullOutput(engine);
    RegisterScenes(engine);
    engine.LoadScene(GameManager::kMainScene);
  }
  ~MainScene() { Settings::SetCurrent(nullptr); }

  // Autoplay walks the menu into level entry `entry` and plays it at full accuracy.
  void Autoplay(int entry) {
    std::string error;
    if (!StartMainSceneAutoplay(engine, 1, entry, error)) Log::Error(error);
  }

  Engine engine;
  SettingsStore settings;
  AudioSystem audio;
};

// The markers ever spawned, those still alive and those hit: a step that changes none is quiet.
std::tuple<size_t, size_t, size_t> Markers() {
  const UIDanceButtonArea& area = *UIGame::instance->areaDanceButton;
  size_t alive = 0, hit = 0;
  for (const auto& beat : area.trailBeats) {
    alive += beat->GetSceneObject() ? 1 : 0;
    hit += beat->Hitted() ? 1 : 0;
  }
  return {area.trailBeats.size(), alive, hit};
}

void BM_MainSceneStepMidRun(benchmark::State& state) {
  MainScene scene;
  scene.Autoplay(kBusiestEntry);
  const DanceData& level = *FxManager::instance->danceData;
  // The menu walk takes two seconds; then half the level.
  scene.engine.Run(2 + (level.timeRange.x + level.timeRange.y) / 2);

  size_t quietSteps = 0, hitSteps = 0, loudSteps = 0, alive = 0;
  long long quietAllocations = 0, hitAllocations = 0, loudAllocations = 0;
  for (int i = 0; i < 4096; ++i) {
    const auto before = Markers();
    const long long counted = allocations.load();
    scene.engine.Step();
    const long long made = allocations.load() - counted;
    const auto after = Markers();
    alive += std::get<1>(after);
    if (after == before) {
      ++quietSteps;
      quietAllocations += made;
    } else if (std::get<0>(after) == std::get<0>(before) && std::get<1>(after) == std::get<1>(before)) {
      ++hitSteps;
      hitAllocations += made;
    } else {
      ++loudSteps;
      loudAllocations += made;
    }
  }

  for (auto _ : state) scene.engine.Step();

  if (quietAllocations > 0) state.SkipWithError("a step that neither spawns, hits nor destroys a marker allocated");
  state.counters["markers_alive"] = static_cast<double>(alive) / 4096;
  state.counters["quiet_steps"] = static_cast<double>(quietSteps);
  state.counters["allocs_per_quiet_step"] = static_cast<double>(quietAllocations) / static_cast<double>(quietSteps);
  state.counters["hit_steps"] = static_cast<double>(hitSteps);
  state.counters["allocs_per_hit_step"] =
      hitSteps ? static_cast<double>(hitAllocations) / static_cast<double>(hitSteps) : 0;
  state.counters["spawn_destroy_steps"] = static_cast<double>(loudSteps);
  state.counters["allocs_per_spawn_destroy_step"] =
      loudSteps ? static_cast<double>(loudAllocations) / static_cast<double>(loudSteps) : 0;
}
// A fixed count of steps keeps every timed step inside the level: 8 s of its second half.
BENCHMARK(BM_MainSceneStepMidRun)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(8192)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// From nothing to the first picture: the engine, the scene built (services, sound category, level
// list, grade table, world, pages), the busiest level's music decoded, one step and one frame drawn.
void BM_MainSceneStartToFirstFrame540x960(benchmark::State& state) {
  double buildMs = 0, musicMs = 0, frameMs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    MainScene scene;
    const auto built = Clock::now();
    // The list read again through the scene's sound category: its clips are the ones the run plays.
    const auto levels = LevelLoader::LoadGameLevels();
    if (const auto& music = levels->danceDatas.at(kBusiestEntry)->music)
      for (const auto& clip : music->clips) clip->LoadAudioData();
    const auto loaded = Clock::now();
    scene.engine.Step();
    Renderer renderer;
    PixelBuffer frame(540, 960);
    renderer.Draw(scene.engine, frame);
    benchmark::DoNotOptimize(frame.Data());
    const auto drawn = Clock::now();
    buildMs += std::chrono::duration<double, std::milli>(built - start).count();
    musicMs += std::chrono::duration<double, std::milli>(loaded - built).count();
    frameMs += std::chrono::duration<double, std::milli>(drawn - loaded).count();
    state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());  // teardown left out
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["scene_built_ms"] = buildMs / n;
  state.counters["music_decoded_ms"] = musicMs / n;
  state.counters["first_frame_ms"] = frameMs / n;
}
BENCHMARK(BM_MainSceneStartToFirstFrame540x960)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The run's start as a player meets it: the level select shown for range(0) milliseconds of real
// time (the player reading it, or leaving at once), then Return on the entry it leads with, the
// busiest level; timed from that key going up, which starts the run and its music, to the run's
// first frame drawn at 540 x 960.
void BM_MainSceneRunStartToFirstFrame540x960(benchmark::State& state) {
  double worstMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MainScene scene;
    auto key = [&](InputEvent::Kind kind) {
      InputEvent event;
      event.kind = kind;
      event.key = keys::kReturn;
      event.time = scene.engine.RealNow();
      scene.engine.PostInput(event);
      scene.engine.Step();
    };
    scene.engine.Run(1.0);
    key(InputEvent::Kind::KeyDown);  // Play
    key(InputEvent::Kind::KeyUp);
    scene.engine.Run(1.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
    key(InputEvent::Kind::KeyDown);
    Renderer renderer;
    PixelBuffer frame(540, 960);
    state.ResumeTiming();
    const auto start = Clock::now();
    key(InputEvent::Kind::KeyUp);
    renderer.Draw(scene.engine, frame);
    benchmark::DoNotOptimize(frame.Data());
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    state.PauseTiming();
    worstMs = std::max(worstMs, ms);
    if (!FxManager::instance || !FxManager::instance->IsRunning() ||
        FxManager::instance->danceData->level != kBusiestEntry)
      state.SkipWithError("Return on the level select did not start the busiest level");
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_MainSceneRunStartToFirstFrame540x960)
    ->Arg(500)
    ->Arg(0)
    ->ArgName("read_ms")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Reads a "Vm...: N kB" line of /proc/self/status, in MiB.
double StatusMiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024;
  return 0;
}

// A whole autoplayed level, menu to result page, on the busiest level. The kernel's high-water mark
// of resident memory is reset first, so the peak is this run's, whatever ran before it in the program.
void BM_MainSceneWholeLevelPeakMemory(benchmark::State& state) {
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = StatusMiB("VmRSS");
    MainScene scene;
    scene.Autoplay(kBusiestEntry);
    scene.engine.Run(MainSceneAutoplaySeconds(kBusiestEntry, 1));
    state.counters["rss_before_MiB"] = before;
    state.counters["peak_rss_MiB"] = StatusMiB("VmHWM");
    state.counters["rss_after_MiB"] = StatusMiB("VmRSS");
  }
}
BENCHMARK(BM_MainSceneWholeLevelPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The calling thread's processor time so far, in milliseconds: what a frame cost it, without the
// time it waited for a core on a busy machine.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Whole levels as the window plays them, menu to result page: autoplay walks the menu into level
// entry range(0) and plays it; each display frame (a sixtieth of a second) steps the engine and
// redraws the picture at range(1) x range(2) with range(3) drawing threads (0: the default, one a
// core up to 8), the window's work for one frame. Reports the longest frame, the 99th percentile
// and the median, when in the run the longest came, and the peak resident memory of the run (the
// memory earlier runs freed is handed back to the system first, so that it is this run's); the
// longest frame of the menu pages before the run, the run's first frame, and the longest after it;
// the longest step and the longest drawing apart, the run's first frame left out, and that frame's
// step and drawing; and, on one thread, where the calling thread does all the work, the longest
// frame, the 99th percentile, the median and the run's first frame in its processor time, which a
// busy machine's waits for a core leave out (on several threads the workers' time is not in it). Levels run after
// others in one program start from what those kept: a level's own peak is that of a program running it alone,
// --benchmark_filter='WholeLevelFrames/entry:N/w:540/h:960/threads:0$'.
void BM_MainSceneWholeLevelFrames(benchmark::State& state) {
  const int entry = static_cast<int>(state.range(0));
  for (auto _ : state) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    MainScene scene;
    scene.Autoplay(entry);
    RendererOptions options;
    options.threads = static_cast<int>(state.range(3));
    Renderer renderer(options);
    PixelBuffer frame(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    const double seconds = MainSceneAutoplaySeconds(entry, 1);
    const int frames = static_cast<int>(seconds * 60);
    std::vector<double> ms, cpu;
    ms.reserve(static_cast<size_t>(frames));
    cpu.reserve(static_cast<size_t>(frames));
    double longest = 0, longestAt = 0, menu = 0, first = 0, run = 0, runAt = 0, step = 0, draw = 0;
    double firstStep = 0, firstDraw = 0, firstCpu = 0;
    bool started = false;
    for (int i = 0; i < frames; ++i) {
      const double cpuStart = ThreadCpuMs();
      const auto start = Clock::now();
      scene.engine.Run(1.0 / 60);
      const auto stepped = Clock::now();
      renderer.Redraw(scene.engine, frame);
      benchmark::DoNotOptimize(frame.Data());
      const auto end = Clock::now();
      cpu.push_back(ThreadCpuMs() - cpuStart);
      const double took = std::chrono::duration<double, std::milli>(end - start).count();
      ms.push_back(took);
      if (took > longest) longest = took, longestAt = i / 60.0;
      bool runStart = false;
      if (started) {
        if (took > run) run = took, runAt = i / 60.0;
      } else if (FxManager::instance && FxManager::instance->IsRunning()) {
        started = runStart = true;
        first = took;
        firstStep = std::chrono::duration<double, std::milli>(stepped - start).count();
        firstDraw = std::chrono::duration<double, std::milli>(end - stepped).count();
        firstCpu = cpu.back();
      } else {
        menu = std::max(menu, took);
      }
      if (runStart) continue;  // its wait for the music is the music's, reported above
      step = std::max(step, std::chrono::duration<double, std::milli>(stepped - start).count());
      draw = std::max(draw, std::chrono::duration<double, std::milli>(end - stepped).count());
    }
    if (!started) state.SkipWithError("autoplay did not start the level");
    state.counters["menu_longest_ms"] = menu;
    state.counters["run_first_ms"] = first;
    state.counters["run_first_step_ms"] = firstStep;
    state.counters["run_first_draw_ms"] = firstDraw;
    state.counters["run_longest_ms"] = run;
    state.counters["run_longest_at_s"] = runAt;
    state.counters["step_longest_ms"] = step;
    state.counters["draw_longest_ms"] = draw;
    if (state.range(3) == 1) {
      std::sort(cpu.begin(), cpu.end());
      state.counters["cpu_longest_ms"] = cpu.back();
      state.counters["cpu_p99_ms"] = cpu[cpu.size() * 99 / 100];
      state.counters["cpu_median_ms"] = cpu[cpu.size() / 2];
      state.counters["cpu_run_first_ms"] = firstCpu;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["longest_ms"] = longest;
    state.counters["longest_at_s"] = longestAt;
    state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["peak_rss_MiB"] = StatusMiB("VmHWM");
  }
}
BENCHMARK(BM_MainSceneWholeLevelFrames)
    ->ArgsProduct({{0, 1, 2, 3}, {540}, {960}, {0, 1}})
    ->ArgsProduct({{0, 1, 2, 3}, {1080}, {1920}, {0, 1}})
    ->ArgNames({"entry", "w", "h", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace procession
