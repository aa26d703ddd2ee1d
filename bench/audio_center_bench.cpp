// AudioCenter.Play of a pooled definition once the pool is warm: no heap allocation on the game
// thread. This program replaces the global allocation functions to count them; the benchmark fails
// when a warm play allocates.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "sound/audio_center.h"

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

struct Warm {
  Warm() {
    audio.OpenNullOutput(engine);
    center = AudioCenter::Instance();
    definition = std::make_shared<AudioData>();
    definition->clips = {AudioClip::FromSamples("Click 01", 1, 48000, std::vector<float>(2400, 0.25f))};
    definition->volumeVariant = 0.1f;
    definition->pitchVariant = 0.1f;
    definition->delay = Vec2(0, 0.01f);
    definition->mixerGroup = AudioData::MixerGroup::UI;
    definition->OnClipsChanged();
    // Warm the pool and every container on the path: plays that sound across a step (so the
    // player's components have had their first frame), stops, and steps. A stopped player's
    // finish call stays queued until its time passes, so the engine's timed-call storage grows
    // until it holds a clip's length of steps; two seconds of steps cover that.
    for (int i = 0; i < 2048; ++i) {
      AudioUnit* unit = center->Play(definition);
      engine.Step();
      unit->Stop();
      engine.Step();
    }
  }
  Engine engine;
  AudioSystem audio;
  AudioCenter* center = nullptr;
  std::shared_ptr<AudioData> definition;
};

void BM_AudioCenterWarmPlay(benchmark::State& state) {
  Warm warm;
  long plays = 0;
  allocations = 0;
  for (auto _ : state) {
    counting = true;
    AudioUnit* unit = warm.center->Play(warm.definition);
    counting = false;
    benchmark::DoNotOptimize(unit);
    ++plays;
    state.PauseTiming();
    unit->Stop();  // back to the idle queue; the next play takes it again
    warm.engine.Step();
    state.ResumeTiming();
  }
  const double perPlay = plays ? static_cast<double>(allocations.load()) / static_cast<double>(plays) : 0;
  state.counters["allocs_per_play"] = perPlay;
  state.counters["players"] = static_cast<double>(warm.center->AudioUnits().size());
  if (allocations.load() != 0) state.SkipWithError("a warm AudioCenter.Play allocated on the heap");
}
BENCHMARK(BM_AudioCenterWarmPlay)->Unit(benchmark::kMicrosecond);

// Play and stop without pausing the clock: the whole cycle of a pooled player.
void BM_AudioCenterPlayStopCycle(benchmark::State& state) {
  Warm warm;
  int n = 0;
  allocations = 0;
  counting = true;
  for (auto _ : state) {
    warm.center->Play(warm.definition)->Stop();
    if (++n % 256 == 0) {
      counting = false;
      warm.engine.Step();  // lets the null output take the queued commands
      counting = true;
    }
  }
  counting = false;
  state.counters["allocs_per_cycle"] =
      state.iterations() ? static_cast<double>(allocations.load()) / static_cast<double>(state.iterations()) : 0;
}
BENCHMARK(BM_AudioCenterPlayStopCycle)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace procession
