/*
 * Covers the engine's step and scene loading. Each step delivers the input that is due, runs the
 * components' updates and timed calls, then the phase handlers and the end-of-step hooks, while a
 * real and a scaled clock move on. The tests pin down the order of these phases, how the clocks
 * are set, scaled and governed, and which arguments are refused. Scene loads asked for by
 * components wait until the end of a step, so the objects that asked are not removed while their
 * code runs.
 */
#include "platform/core/engine.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/engine_fixture.h"

namespace procession {
namespace {

using namespace procession::testing;

class EngineTest : public EngineFixture {};

// ---------------------------------------------------------------------------------------------
// The frame step's order

TEST_F(EngineTest, StepRunsItsPhasesInTheFixedOrder) {
  struct Recorder : Component {
    // Must be set before the first step, because the callbacks push through it without a check.
    std::vector<std::string>* out;
    void OnFirstFrame() override { out->push_back("first"); }
    void Update() override {
      out->push_back("update");
      // A call after 0 s is not run in the step that asks for it. It runs in the next step, after
      // that step's updates, which is why "timed" is missing from the first step and follows
      // "update" in the second.
      CallAfter(0, [this] { out->push_back("timed"); });
    }
    void OnInput(const InputEvent&) override { out->push_back("input"); }
  };
  std::vector<std::string> order;
  auto& o = engine.CreateObject("r");
  auto& r = o.AddComponent<Recorder>();
  r.out = &order;
  engine.SetInputRouter([&](const InputEvent& e) { r.OnInput(e); });
  engine.SetPhaseHandler(StepPhase::Tweens, [&] { order.push_back("tweens"); });
  engine.SetPhaseHandler(StepPhase::ReactiveTimers, [&] { order.push_back("reactive"); });
  engine.SetPhaseHandler(StepPhase::Physics, [&] { order.push_back("physics"); });
  engine.AddEndOfStepHook([&] { order.push_back("end"); });
  engine.PostInput({InputEvent::Kind::PointerDown, 0.0});
  engine.Step();
  engine.Step();
  EXPECT_EQ(order, (Lines{"input", "first", "update", "tweens", "physics", "reactive", "end", "update", "timed",
                          "tweens", "physics", "reactive", "end"}));
}

TEST_F(EngineTest, InputIsDeliveredAtTheStepItsTimestampFallsIn) {
  std::vector<uint64_t> frames;
  engine.SetInputRouter([&](const InputEvent&) { frames.push_back(engine.FrameCount()); });
  double step = Engine::kFixedStep;
  // The events are posted out of time order on purpose. Step n takes the times after step n - 1 up
  // to and including its own: 0.5 goes to frame 1, 2.5 to frame 3, and 3.0, right on the boundary,
  // to frame 3 as well.
  engine.PostInput({InputEvent::Kind::PointerDown, 2.5 * step});
  engine.PostInput({InputEvent::Kind::PointerDown, 0.5 * step});
  engine.PostInput({InputEvent::Kind::PointerDown, 3.0 * step});
  engine.Run(4 * step);
  EXPECT_EQ(frames, (std::vector<uint64_t>{1, 3, 3}));
}

TEST_F(EngineTest, InputObserversSeeEveryDeliveredEventBeforeTheRouterAndCanBeRemoved) {
  std::vector<std::string> seen;
  engine.SetInputRouter([&](const InputEvent& e) { seen.push_back("router " + std::to_string(e.key)); });
  const int token = engine.AddInputObserver([&](const InputEvent& e) {
    seen.push_back("observer " + std::to_string(e.key) + " at " + std::to_string(engine.FrameCount()));
  });
  // A time of 1.5 steps falls in the second step, so the observer sees frame 2.
  InputEvent key{InputEvent::Kind::KeyDown, 1.5 * Engine::kFixedStep};
  key.key = 7;
  engine.PostInput(key);
  engine.Run(2 * Engine::kFixedStep);
  // From here on only the router should see events, so key 8 appears once in the list.
  engine.RemoveInputObserver(token);
  key.key = 8;
  key.time = engine.RealNow();
  engine.PostInput(key);
  engine.Step();
  EXPECT_EQ(seen, (Lines{"observer 7 at 2", "router 7", "router 8"}));
}

TEST_F(EngineTest, ClocksAreSetBetweenStepsOnly) {
  LogCapture capture;
  EXPECT_TRUE(engine.SetClocks(10.0, 4.0));
  engine.Step();
  // Exact comparison works because the fixed step is 1/1024, a power of two, so these sums have no
  // rounding.
  EXPECT_EQ(engine.RealNow(), 10.0 + Engine::kFixedStep);
  EXPECT_EQ(engine.Now(), 4.0 + Engine::kFixedStep);
  EXPECT_FALSE(engine.SetClocks(-1, 0));
  EXPECT_FALSE(engine.SetClocks(0, NAN));
  struct Setter : Component {
    bool result = true;
    // Update runs inside a step, where the clocks may not be set, so this call is refused. It
    // starts out true so that a missed Update would show up.
    void Update() override { result = Owner().GetEngine().SetClocks(0, 0); }
  };
  Setter& setter = engine.CreateObject("s").AddComponent<Setter>();
  engine.Step();
  EXPECT_FALSE(setter.result);
  // One error each for the negative time, the NaN and the call made during a step.
  EXPECT_EQ(capture.Count(LogLevel::Error), 3u);
  // The refused calls left the clocks alone: they simply carried on from 10 by two steps.
  EXPECT_EQ(engine.RealNow(), 10.0 + 2 * Engine::kFixedStep);
}

TEST_F(EngineTest, BadStepsAndTimeScalesAreRejected) {
  LogCapture capture;
  // Each refused step logs one error and leaves the frame count at 0.
  for (double bad : {0.0, -1.0, std::nan(""), static_cast<double>(INFINITY)}) EXPECT_FALSE(engine.Step(bad)) << bad;
  EXPECT_EQ(engine.FrameCount(), 0u);
  EXPECT_EQ(capture.Count(LogLevel::Error), 4u);
  // More steps than can be counted.
  EXPECT_EQ(engine.Run(1e300, 1e-300), 0u);
  // Here the quotient is finite, 1e40 steps, but still far beyond a 64-bit count; the call before
  // it overflows even a double. Both are refused before any step runs.
  EXPECT_EQ(engine.Run(1e30, 1e-10), 0u);
  EXPECT_EQ(capture.Count(LogLevel::Error), 6u);
  EXPECT_EQ(engine.FrameCount(), 0u);
  EXPECT_FALSE(engine.SetTimeScale(-1));
  EXPECT_FALSE(engine.SetTimeScale(NAN));
  EXPECT_EQ(engine.TimeScale(), 1.0f);
}

TEST_F(EngineTest, ScaledAndRealClocks) {
  engine.SetTimeScale(0.5f);
  engine.Run(1.0);
  EXPECT_DOUBLE_EQ(engine.RealNow(), 1.0);
  EXPECT_DOUBLE_EQ(engine.Now(), 0.5);
  EXPECT_EQ(engine.FrameCount(), 1024u);
  // The scaled delta carries the time scale, 0.5/1024, while the real delta stays at 1/1024.
  EXPECT_FLOAT_EQ(Time::Delta(), 0.5f / 1024);
  EXPECT_FLOAT_EQ(Time::RealDelta(), 1.0f / 1024);
}

TEST_F(EngineTest, AGovernorDecidesEachStepsScaledTimeUntilRemoved) {
  std::vector<std::pair<double, double>> asked;
  // One answer for each of the five steps below. The governor has to be removed before a sixth
  // step, or it would read past the end.
  const double answers[] = {0.0, 0.5, -1.0, NAN, 0.25};
  size_t next = 0;
  engine.SetTimeScale(2);
  // The governor is given the real step and the scaled time that the time scale would yield, here
  // 0.125 and 0.125 * 2 = 0.25. What it returns becomes the step's scaled time.
  engine.SetScaledClockGovernor([&](double real, double scaled) {
    asked.emplace_back(real, scaled);
    return answers[next++];
  });
  std::vector<float> scaled;
  for (int i = 0; i < 5; ++i) {
    engine.Step(0.125);
    scaled.push_back(engine.Delta());
  }
  EXPECT_EQ(asked, (std::vector<std::pair<double, double>>(5, {0.125, 0.25})));
  EXPECT_EQ(scaled, (std::vector<float>{0.0f, 0.5f, 0.0f, 0.0f, 0.25f})) << "negative and NaN read as 0";
  // 0.5 + 0.25 from the two positive answers, while the real clock counted 5 * 0.125 = 0.625
  // regardless.
  EXPECT_DOUBLE_EQ(engine.Now(), 0.75);
  EXPECT_DOUBLE_EQ(engine.RealNow(), 0.625);
  engine.SetScaledClockGovernor(nullptr);
  engine.Step(0.125);
  EXPECT_DOUBLE_EQ(engine.Now(), 1.0) << "the time scale again";
}

TEST_F(EngineTest, FloatTimerAddingTheFixedStepAccumulatesNoError) {
  float timer = 0;
  // Each partial sum is a whole number of 1/1024ths, at most 307200 of them. That fits in a
  // float's 24-bit mantissa, so no addition is rounded.
  for (int i = 0; i < 1024 * 300; ++i) timer += static_cast<float>(Engine::kFixedStep);
  EXPECT_EQ(timer, 300.0f);
}

TEST_F(EngineTest, SceneLoadKeepsOnlySurvivorsAndRebuilds) {
  int builds = 0;
  engine.RegisterScene("SC Test", [&](Engine& e) {
    ++builds;
    auto& o = e.CreateObject("scene object");
    auto& p = o.AddComponent<Probe>();
    p.tag = "scene";
  });
  engine.LoadScene("SC Test");
  auto& keeper = engine.CreateObject("keeper");
  keeper.SetSurviveSceneLoad(true);
  AddProbe(keeper, "keeper");
  // Points at the object of the first build. It tells the two builds apart, since both objects
  // have the same name.
  Ref<SceneObject> first(engine.FindObject("scene object"));
  Take();

  struct Reloader : Component {
    void Update() override {
      // Asked for in the middle of a step, so the load waits for its end and this component can go
      // on to its next line.
      GetSceneObject()->GetEngine().LoadScene("SC Test");
      GetSceneObject()->GetEngine().Destroy(*this);
    }
  };
  engine.CreateObject("reloader").AddComponent<Reloader>();
  engine.Step();
  EXPECT_FALSE(first);
  EXPECT_NE(engine.FindObject("scene object"), nullptr);
  EXPECT_NE(engine.FindObject("keeper"), nullptr);
  EXPECT_EQ(engine.FindObject("reloader"), nullptr);
  // One build from the load before the step and one from the reload.
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(engine.ActiveSceneName(), "SC Test");

  LogCapture capture;
  EXPECT_FALSE(engine.LoadScene("SC Nowhere"));
  EXPECT_TRUE(capture.Contains("No scene named \"SC Nowhere\""));
}

TEST_F(EngineTest, SceneLoadAskedForByGameCodeOutsideAStepWaitsForTheEndOfTheNextStep) {
  struct Loader : Component {
    std::string next;
    void OnCreate() override {
      if (!next.empty()) GetSceneObject()->GetEngine().LoadScene(next);
    }
    Routine Later() {
      // A routine's body runs as far as its first co_await when it is started, so this request is
      // made inside StartRoutine, between steps.
      GetSceneObject()->GetEngine().LoadScene(next);
      co_await NextFrame{};
    }
  };
  engine.RegisterScene("SC First", [](Engine& e) {
    // The name is assigned after AddComponent returns, yet OnCreate sees it, because creation
    // calls are held back until the scene has been built.
    e.CreateObject("first").AddComponent<Loader>().next = "SC Second";
    // This loader has no next scene and asks for nothing. Finding it afterwards shows that the
    // builder ran to its end although the first loader asks for another scene.
    e.CreateObject("first, later part").AddComponent<Loader>();
  });
  engine.RegisterScene("SC Second", [](Engine& e) { e.CreateObject("second").AddComponent<Loader>().next = ""; });

  // A creation call during the scene's own load asks for the next scene.
  engine.LoadScene("SC First");
  EXPECT_NE(engine.FindObject("first, later part"), nullptr);
  EXPECT_EQ(engine.FindObject("second"), nullptr);
  engine.Step();
  EXPECT_EQ(engine.FindObject("first"), nullptr);
  EXPECT_NE(engine.FindObject("second"), nullptr);

  // So does a routine started between steps.
  auto& loader = *engine.FindObject("second")->GetComponent<Loader>();
  loader.next = "SC First";
  loader.StartRoutine("later", loader.Later());
  // The request has been made, but the current scene stays until the next step ends.
  EXPECT_NE(engine.FindObject("second"), nullptr);
  engine.Step();
  EXPECT_EQ(engine.FindObject("second"), nullptr);
  EXPECT_EQ(engine.ActiveSceneName(), "SC First");
  engine.Step();  // whose creation call asked for the second scene again
  EXPECT_EQ(engine.ActiveSceneName(), "SC Second");
}

TEST_F(EngineTest, OnlyTopLevelObjectsSurviveSceneLoads) {
  LogCapture capture;
  auto& a = engine.CreateObject("a");
  auto& b = engine.CreateObject("b", &a);
  // The object is a child, so the flag is refused with a warning and stays false.
  b.SetSurviveSceneLoad(true);
  EXPECT_FALSE(b.SurvivesSceneLoad());
  EXPECT_EQ(capture.Count(LogLevel::Warning), 1u);
}

}  // namespace
}  // namespace procession
