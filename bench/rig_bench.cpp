// The pose rig's load: eight characters animated by their controllers in one logic step, with their
// kinematic ragdolls following, and no heap allocation once warm (the benchmark fails if a warm step
// allocates; bench/allocation_counter.h counts). Falling ragdolls and their frame are measured with
// the whole team in team_bench.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "platform/canvas/figure.h"
#include "platform/core/engine.h"
#include "platform/io/assets.h"
#include "platform/motion/animation.h"
#include "platform/motion/physics.h"

namespace procession {
namespace {

// Eight bearers on a floor, each with its controller and a kinematic ragdoll.
struct Team {
  Team() {
    engine.MakeCurrent();
    std::string error;
    if (!LoadAnimationStateMachine(AssetPath("animation/bearer.machine.json").string(), machine, error)) {
      Log::Error(error);
      std::abort();
    }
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
    }
    engine.Run(0.5);
  }

  Engine engine;
  std::shared_ptr<const AnimationStateMachine> machine;
  std::vector<AnimationController*> controllers;
};

void BM_EightCharactersAnimatedInOneStep(benchmark::State& state) {
  Team team;
  for (auto* c : team.controllers) c->SetTrigger("Dance_2");
  team.engine.Run(0.5);  // warm: through the cross-fade and a few physics steps
  const long long before = allocations.load();
  for (auto _ : state) {
    for (auto* c : team.controllers) c->SetTrigger("Dance_2");  // the driver writes it every frame
    team.engine.Step();
  }
  const long long warm = allocations.load() - before;
  state.counters["allocations"] = static_cast<double>(warm);
  if (warm > 0) state.SkipWithError("a warm step allocated");
}
BENCHMARK(BM_EightCharactersAnimatedInOneStep);

}  // namespace
}  // namespace procession
