/*
 * Runs interval timers on a real engine and checks when their handlers are called and what ends
 * them. The fixture owns the engine; a test subscribes through Timers(), moves the clock with Run
 * or with one Step of a chosen length, then looks at what the handlers recorded. Handlers capture
 * the test's locals by reference, so those must outlive the engine calls that can still tick.
 */
#include "platform/motion/reactive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace procession {
namespace {

class ReactiveTest : public ::testing::Test {
 protected:
  ReactiveTest() { engine.MakeCurrent(); }
  ReactiveTimers& Timers() { return ReactiveTimers::For(engine); }

  Engine engine;
};

TEST_F(ReactiveTest, FirstTickComesOnePeriodAfterSubscribingThenOneEveryPeriodOfGameTime) {
  std::vector<double> at;
  std::vector<uint64_t> numbers;
  engine.Run(0.25);  // subscribing later than the start of the clock
  const double start = engine.Now();
  Subscription s = Timers().Interval(0.1, [&](uint64_t tick) {
    at.push_back(engine.Now());
    numbers.push_back(tick);
  });
  engine.Run(1.0);
  ASSERT_EQ(at.size(), 10u);
  for (size_t k = 0; k < at.size(); ++k) {
    // Delivered on the first step at or after each due moment, never early, never a step late.
    const double due = start + 0.1 * static_cast<double>(k + 1);
    EXPECT_GE(at[k], due - 1e-9) << k;
    EXPECT_LT(at[k], due + Engine::kFixedStep) << k;
    EXPECT_EQ(numbers[k], k);
  }

  engine.SetTimeScale(0.5);
  at.clear();
  // The clock stands near 1.25 here, so 0.51 s more passes the five dues from 1.35 to 1.75. The
  // spare 0.01 s keeps the fifth clear of rounding.
  engine.Run(1.02);  // 0.51 s of game time
  EXPECT_EQ(at.size(), 5u) << "ticks follow scaled time";
}

TEST_F(ReactiveTest, DisposingStopsTheTicksEvenFromInsideTheHandler) {
  int outer = 0, inner = 0;
  Subscription a = Timers().Interval(0.1, [&](uint64_t) { ++outer; });
  // Declared before it is assigned, so that the handler can capture it and dispose its own
  // subscription. Ticks count from 0, so tick 2 is the third call.
  Subscription b;
  b = Timers().Interval(0.1, [&](uint64_t tick) {
    ++inner;
    if (tick == 2) b.Dispose();
  });
  engine.Run(0.35);
  EXPECT_EQ(outer, 3);
  a.Dispose();
  engine.Run(1.0);
  EXPECT_EQ(outer, 3);
  EXPECT_EQ(inner, 3);
  EXPECT_TRUE(a.IsDisposed());
  EXPECT_TRUE(b.IsDisposed());
  EXPECT_EQ(Timers().ActiveCount(), 0u);
}

TEST_F(ReactiveTest, ALongStepDeliversEveryDueTickInDueOrderAcrossTimers) {
  std::vector<std::string> order;
  Subscription a = Timers().Interval(0.125, [&](uint64_t t) { order.push_back("a" + std::to_string(t)); });
  Subscription b = Timers().Interval(0.25, [&](uint64_t t) { order.push_back("b" + std::to_string(t)); });
  // One step spans a's dues 0.125, 0.25, 0.375 and 0.5 and b's 0.25 and 0.5. They tie at 0.25 and
  // at 0.5, where a goes first.
  engine.Step(0.5);
  EXPECT_EQ(order, (std::vector<std::string>{"a0", "a1", "b0", "a2", "a3", "b1"})) << "ties go in subscription order";
}

TEST_F(ReactiveTest, ATimerSubscribedByAHandlerWaitsItsOwnPeriod) {
  std::vector<double> late;
  Subscription inner;
  Subscription outer = Timers().Interval(0.5, [&](uint64_t tick) {
    if (tick == 0) inner = Timers().Interval(0.25, [&](uint64_t) { late.push_back(engine.Now()); });
  });
  engine.Step(0.5);
  // The inner timer counts from 0.5, when the handler ran, not from the start of the step, so its
  // first due is 0.75.
  EXPECT_TRUE(late.empty());
  engine.Step(0.25);
  EXPECT_EQ(late, (std::vector<double>{0.75}));
}

TEST_F(ReactiveTest, BadPeriodsAreRefusedWithALogLine) {
  // NaN needs its own case: it compares false with everything, so a plain "period <= 0" test would
  // let it through.
  for (double period : {0.0, -0.1, std::nan(""), static_cast<double>(INFINITY)}) {
    LogCapture log;
    int ticks = 0;
    Subscription s = Timers().Interval(period, [&](uint64_t) { ++ticks; });
    engine.Run(0.5);
    EXPECT_TRUE(s.IsDisposed()) << period;
    EXPECT_EQ(ticks, 0) << period;
    EXPECT_TRUE(log.Contains("Interval timer")) << period;
  }
}

TEST_F(ReactiveTest, CompositeDisposesItsSubscriptionsTogether) {
  int ticks = 0;
  auto count = [&](uint64_t) { ++ticks; };
  CompositeDisposable composite;
  Subscription first = Timers().Interval(0.1, count);
  composite.Add(first);
  composite.Add(Timers().Interval(0.1, count));
  engine.Run(0.1);
  EXPECT_EQ(ticks, 2);

  composite.Clear();
  // The composite was given a copy, yet this handle sees the disposal: both name the same
  // subscription.
  EXPECT_TRUE(first.IsDisposed());
  EXPECT_EQ(composite.Count(), 0u);
  engine.Run(0.3);
  EXPECT_EQ(ticks, 2);

  composite.Add(Timers().Interval(0.1, count));  // a cleared composite takes new ones
  engine.Run(0.1);
  EXPECT_EQ(ticks, 3);
  composite.Dispose();
  Subscription late = Timers().Interval(0.1, count);
  composite.Add(late);
  EXPECT_TRUE(late.IsDisposed()) << "a disposed composite disposes what is added later at once";

  {
    CompositeDisposable scoped;
    scoped.Add(Timers().Interval(0.1, count));
    // The copy is destroyed before scoped, so it must hold nothing that it could dispose.
    CompositeDisposable copy = scoped;
    EXPECT_EQ(copy.Count(), 0u) << "a copy owns none of them";
  }
  engine.Run(0.5);
  EXPECT_EQ(ticks, 3) << "destroying the composite disposed what it held";
}

TEST_F(ReactiveTest, ABoundSubscriptionEndsWithItsObjectNotWithItsDeactivation) {
  int ticks = 0;
  SceneObject& owner = engine.CreateObject("bar");
  Subscription s = Timers().Interval(0.1, [&](uint64_t) { ++ticks; });
  s.AddTo(owner);
  // An inactive owner still gets the ticks due at 0.1 and 0.2.
  owner.SetActive(false);
  engine.Run(0.2);
  EXPECT_EQ(ticks, 2);
  engine.Destroy(owner);
  engine.Run(0.3);
  EXPECT_EQ(ticks, 2);
  EXPECT_TRUE(s.IsDisposed());
}

}  // namespace
}  // namespace procession
