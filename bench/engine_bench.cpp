// The engine's per-frame cost. The game steps 1024 times a second, so one step of a busy scene must
// stay far below a millisecond.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/engine.h"

namespace procession {
namespace {

class Counter : public Component {
 public:
  int ticks = 0;
  void Update() override { benchmark::DoNotOptimize(++ticks); }
};

class Sleeper : public Component {
 public:
  Routine Sleep() { co_await WaitSeconds(1e9f); }
};

// One frame step of a scene with 300 components doing trivial work and 100 pending routines.
void BM_FrameStep300Components100Routines(benchmark::State& state) {
  Engine engine;
  for (int i = 0; i < 300; ++i) engine.CreateObject("c").AddComponent<Counter>();
  auto& s = engine.CreateObject("sleepers");
  for (int i = 0; i < 100; ++i) {
    auto& sl = s.AddComponent<Sleeper>();
    sl.StartRoutine("sleep", sl.Sleep());
  }
  engine.Step();
  for (auto _ : state) engine.Step();
  state.counters["routines"] = static_cast<double>(engine.PendingRoutineCount());
}
BENCHMARK(BM_FrameStep300Components100Routines);

// The same 300 updates called directly, with nothing of the engine around them.
void BM_BareLoop300Updates(benchmark::State& state) {
  std::vector<std::unique_ptr<Component>> components;
  for (int i = 0; i < 300; ++i) components.push_back(std::make_unique<Counter>());
  std::vector<Component*> list;
  for (auto& c : components) list.push_back(c.get());
  for (auto _ : state) {
    for (Component* c : list) c->Update();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BareLoop300Updates);

// Starting and finishing 10,000 routines that each wait once.
class OneWait : public Component {
 public:
  int done = 0;
  Routine Once() {
    co_await WaitSeconds(0);
    ++done;
  }
};

void BM_TenThousandRoutinesWaitOnce(benchmark::State& state) {
  Engine engine;
  auto& o = engine.CreateObject("o").AddComponent<OneWait>();
  engine.Step();
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) o.StartRoutine("once", o.Once());
    engine.Step();
  }
  if (engine.PendingRoutineCount() != 0) state.SkipWithError("routines left pending");
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TenThousandRoutinesWaitOnce)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace procession
