// Pop tips at a steady rate: every logic step brings one tip up, which steps every tip on screen
// and retires the oldest, so after warming up each appearance reuses an idle item instead of
// cloning the template. The "items" counter is the number of items ever made.
#include <benchmark/benchmark.h>

#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "screens/ui_pop_tip.h"
#include "screens/ui_pop_tip_item.h"
#include "tween/tween_alpha.h"
#include "tween/tween_position.h"
#include "tween/tween_scale.h"

namespace procession {
namespace {

void BM_PopTipAppearance(benchmark::State& state) {
  Engine engine;
  engine.RegisterTemplate("Tip", [](SceneObject& root) {
    root.AddComponent<LayoutRect>();
    root.AddComponent<CanvasGroup>();
    TextLabel& label = root.AddComponent<TextLabel>();
    root.AddComponent<UIPopTipItem>().text = &label;
    root.AddComponent<TweenAlpha>();
    root.AddComponent<TweenScale>();
    root.AddComponent<TweenPosition>();
  });
  SceneObject& canvas = engine.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<LayoutRect>();
  SceneObject& areaObject = engine.CreateObject("Tips", &canvas);
  areaObject.AddComponent<LayoutRect>();
  UIPopTip& area = areaObject.AddComponent<UIPopTip>();
  area.popTipItemPrefab = engine.LoadTemplate("Tip");
  area.timeStep = 0.25f;
  for (int i = 0; i < 5; ++i) area.stepInfos.push_back({1, 1, {0, 80.f * i}, 10});
  for (int i = 0; i < 64; ++i) {  // warm up: the pool fills
    area.AddPureText("tip");
    engine.Step();
  }
  for (auto _ : state) {
    area.AddPureText("tip");
    engine.Step();
  }
  state.counters["items"] = static_cast<double>(areaObject.ChildCount());
}
BENCHMARK(BM_PopTipAppearance);

}  // namespace
}  // namespace procession
