// The tweening library's per-frame cost, and the proof that restarting animations every frame (the
// pulse pattern: ForceSetState(false) then In) allocates nothing once the pool is warm. The game
// steps 1024 times a second, so a tween must cost a few nanoseconds per step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/allocation_counter.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "platform/motion/tweening.h"
#include "tween/tween_alpha.h"
#include "tween/tween_scale.h"

namespace procession {
namespace {

constexpr int kTweens = 10000;
constexpr float kForever = 1e9f;  // long enough never to complete while measured

float Get(float& v) { return v; }
void Set(float& v, float x) { v = x; }

// 10,000 running float tweens advanced by one frame step of the library itself.
void BM_Advance10000FloatTweens(benchmark::State& state) {
  Tweening tweens;
  std::vector<float> values(kTweens, 0.f);
  for (float& v : values) tweens.To<&Get, &Set>(&v, 1.f, kForever);
  tweens.Advance(1.f / 1024, 1.f / 1024);  // every start has been read
  for (auto _ : state) {
    tweens.Advance(1.f / 1024, 1.f / 1024);
    benchmark::ClobberMemory();
  }
  state.counters["per_tween"] = benchmark::Counter(
      static_cast<double>(kTweens), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  if (tweens.RunningCount() != kTweens) state.SkipWithError("tweens finished early");
}
BENCHMARK(BM_Advance10000FloatTweens)->Repetitions(9)->ReportAggregatesOnly(true);

// The floor for BM_Advance10000FloatTweens: the same work (advance the time, ease it by the default
// curve, write the eased value through a setter called by pointer) over compact records holding
// only what that work reads, in one array. The library's pass should stay within 1.5 times this.
class CompactRecords {
 public:
  CompactRecords() : values_(kTweens, 0.f) {
    for (float& v : values_) records_.push_back({0, 1, 0, kForever, &v, [](float* c, float x) { Set(*c, x); }});
  }
  void Advance(float dt) {
    for (Record& r : records_) {
      r.elapsed += dt;
      if (r.elapsed < r.duration) {
        const float u = 1 - r.elapsed / r.duration, k = 1 - u * u * u;
        r.write(r.context, r.from + (r.to - r.from) * k);
      }
    }
  }

 private:
  // Aligned so that no record straddles two cache lines, whatever address the array gets.
  struct alignas(32) Record {
    float from, to, elapsed, duration;
    float* context;
    void (*write)(float* context, float value);
  };
  std::vector<float> values_;
  std::vector<Record> records_;
};

void BM_Advance10000CompactRecords(benchmark::State& state) {
  CompactRecords records;
  for (auto _ : state) {
    records.Advance(1.f / 1024);
    benchmark::ClobberMemory();
  }
  state.counters["per_tween"] = benchmark::Counter(
      static_cast<double>(kTweens), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Advance10000CompactRecords)->Repetitions(9)->ReportAggregatesOnly(true);

// The two above in one process, interleaved: each iteration is a round timing one step of each,
// which side goes first alternating, and `ratio` is the median of the rounds' library ÷ floor, so
// drift in the machine's speed cancels out of it. The iteration time reported is the library's.
void BM_AdvanceRatioToCompactRecords(benchmark::State& state) {
  Tweening tweens;
  std::vector<float> values(kTweens, 0.f);
  for (float& v : values) tweens.To<&Get, &Set>(&v, 1.f, kForever);
  tweens.Advance(1.f / 1024, 1.f / 1024);
  CompactRecords records;
  using Clock = std::chrono::steady_clock;
  const auto time = [](auto&& work) {
    const auto start = Clock::now();
    work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  std::vector<double> ratios;
  bool oursFirst = true;
  for (auto _ : state) {
    double ours = 0, floor = 0;
    // Each side's timed step follows an untimed one, so that both are timed with their records in
    // cache, as in the two benchmarks above, rather than after the other side evicted them.
    const auto runOurs = [&] {
      tweens.Advance(1.f / 1024, 1.f / 1024);
      ours = time([&] { tweens.Advance(1.f / 1024, 1.f / 1024); });
    };
    const auto runFloor = [&] {
      records.Advance(1.f / 1024);
      floor = time([&] { records.Advance(1.f / 1024); });
    };
    if (oursFirst) {
      runOurs();
      runFloor();
    } else {
      runFloor();
      runOurs();
    }
    oursFirst = !oursFirst;
    ratios.push_back(ours / floor);
    state.SetIterationTime(ours);
  }
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  state.counters["ratio"] = ratios[ratios.size() / 2];
  if (tweens.RunningCount() != kTweens) state.SkipWithError("tweens finished early");
}
BENCHMARK(BM_AdvanceRatioToCompactRecords)->UseManualTime();

// The same through whole engine steps, each tween a TweenAlpha fading a canvas group: the owner's
// life check, the member's raw value and its write to the scene are all paid.
void BM_Step10000TweenAlphas(benchmark::State& state) {
  Engine engine;
  std::vector<TweenAlpha*> members;
  for (int i = 0; i < kTweens; ++i) {
    SceneObject& o = engine.CreateObject("faded");
    o.AddComponent<CanvasGroup>();
    auto& alpha = o.AddComponent<TweenAlpha>();
    alpha.timeOut = kForever;
    members.push_back(&alpha);
  }
  engine.Step();
  for (TweenAlpha* alpha : members) alpha->Out();
  engine.Step();
  for (auto _ : state) engine.Step();
  state.counters["per_tween"] = benchmark::Counter(
      static_cast<double>(kTweens), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  if (Tweening::For(engine).RunningCount() != kTweens) state.SkipWithError("tweens finished early");
}
BENCHMARK(BM_Step10000TweenAlphas)->Repetitions(9)->ReportAggregatesOnly(true);

// Restarts every TweenScale it is given on every frame, as the per-beat pulse does.
class Pulser : public Component {
 public:
  std::vector<Ref<TweenScale>> targets;
  void Update() override {
    for (auto& t : targets)
      if (TweenScale* s = t.Get()) {
        s->ForceSetState(false);
        s->In();
      }
  }
};

struct PulseScene {
  explicit PulseScene(int count) {
    Pulser& pulser = engine.CreateObject("pulser").AddComponent<Pulser>();
    for (int i = 0; i < count; ++i) {
      auto& scale = engine.CreateObject("pulsed").AddComponent<TweenScale>();
      scale.timeIn = 0.25f;
      pulser.targets.emplace_back(&scale);
    }
  }
  Engine engine;
};

// One full frame step of 300 tween components each restarting its animation. allocs_per_step must
// read 0: once the pool is warm, a restart reuses the record the killed animation left.
void BM_Step300PulseRestarts(benchmark::State& state) {
  PulseScene scene(300);
  for (int i = 0; i < 64; ++i) scene.engine.Step();  // warm: the pools reach their working size
  const long long before = allocations.load();
  for (auto _ : state) scene.engine.Step();
  const long long count = allocations.load() - before;
  state.counters["allocs_per_step"] =
      benchmark::Counter(static_cast<double>(count) / static_cast<double>(state.iterations()));
  state.counters["per_restart"] =
      benchmark::Counter(300.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  if (count != 0) state.SkipWithError("restarting animations allocated once warm");
}
BENCHMARK(BM_Step300PulseRestarts)->Repetitions(9)->ReportAggregatesOnly(true);

// The same scene's frame step without the restarts, to set the restarts' cost apart.
void BM_Step300IdleTweenScales(benchmark::State& state) {
  PulseScene scene(300);
  scene.engine.FindObject("pulser")->SetActive(false);
  for (int i = 0; i < 64; ++i) scene.engine.Step();
  for (auto _ : state) scene.engine.Step();
}
BENCHMARK(BM_Step300IdleTweenScales)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace procession
