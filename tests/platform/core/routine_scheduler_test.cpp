/*
 * Covers routines and timed calls, first on a bare scheduler whose clocks the test sets, then
 * through a whole engine. A started routine runs to its first co_await and is resumed by a later
 * step once its wait is due; each wait is counted from the previous due moment, so late resumes do
 * not add up. The components note the clock or frame at each resume, and the tests compare those
 * lists. Stopping, deactivating or destroying the owner drops what is pending.
 */
#include "platform/core/routine_scheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "support/engine_fixture.h"

namespace procession {
namespace {

using namespace procession::testing;

class RoutineTest : public EngineFixture {};

// The scheduler on its own: a bare component owns the run and the test sets the clocks.
class Beat : public Component {
 public:
  // Must be set before a routine resumes, because the bodies read the clock through it.
  RoutineScheduler* scheduler = nullptr;
  std::vector<double> resumes;
  // Taken by value so that the coroutine holds its own copy. A reference to the caller's temporary
  // list would dangle after the first suspension.
  Routine Waits(std::vector<double> waits) {
    for (double w : waits) {
      co_await WaitSeconds(static_cast<float>(w));
      resumes.push_back(scheduler->ScaledNow());
    }
  }
  Routine StepThenWait(double w) {
    co_await NextFrame{};
    resumes.push_back(scheduler->ScaledNow());
    co_await WaitSeconds(static_cast<float>(w));
    resumes.push_back(scheduler->ScaledNow());
  }
};

// Plays the engine's part: the clocks and frame number must be set before RunDue, which resumes
// whatever is due by then. The time is computed as i * step instead of summed, so it gathers no
// error.
void StepScheduler(RoutineScheduler& scheduler, double step, int steps) {
  for (int i = 1; i <= steps; ++i) {
    scheduler.SetNow(i * step, i * step, static_cast<uint64_t>(i));
    scheduler.RunDue();
  }
}

TEST(RoutineSchedulerTest, EachWaitIsDueItsLengthAfterThePreviousDueMoment) {
  RoutineScheduler scheduler;
  Beat owner;
  owner.scheduler = &scheduler;
  // Due at 0.375, 0.75, 1.125 and 1.5: a late resume does not push the next due moment later, so
  // steps of 0.25 s catch up (counting from each resume would give 0.5, 1.0, 1.5, 2.0).
  scheduler.Start(owner, "beat", owner.Waits({0.375, 0.375, 0.375, 0.375}));
  EXPECT_EQ(scheduler.Count(owner, "beat"), 1);
  StepScheduler(scheduler, 0.25, 8);
  // The second and fourth resumes fall exactly on their due moments, so a wait due at the current
  // time counts as due.
  EXPECT_EQ(owner.resumes, (std::vector<double>{0.5, 0.75, 1.25, 1.5}));
  EXPECT_EQ(scheduler.PendingCount(), 0u);
}

TEST(RoutineSchedulerTest, AOneStepWaitStartsTheTimelineAgainFromItsResume) {
  RoutineScheduler scheduler;
  Beat owner;
  owner.scheduler = &scheduler;
  scheduler.SetNow(0.25, 0.25, 1);
  scheduler.Start(owner, "beat", owner.StepThenWait(0.375));
  StepScheduler(scheduler, 0.25, 5);  // steps 1 to 5 again: the first counts as the starting one
  // Started at 0.25, the one-step wait resumes at 0.5. The next wait is due at 0.5 + 0.375 = 0.875
  // and resumes at 1.0; counted from the start it would be due at 0.625 and resume at 0.75.
  EXPECT_EQ(owner.resumes, (std::vector<double>{0.5, 1.0}));
}

// ---------------------------------------------------------------------------------------------
// Routines and timed calls

class Waiter : public Component {
 public:
  std::vector<double> resumes;  // scaled clock at each resume
  std::vector<float> waits;
  Clock clock = Clock::Scaled;
  Routine Run() {
    // Loops over the member itself across suspensions, so the list must not be changed while a run
    // is pending.
    for (float w : waits) {
      co_await WaitSeconds(w, clock);
      resumes.push_back(clock == Clock::Scaled ? Time::Now() : Time::RealNow());
    }
  }
  Routine Frames(int n) {
    for (int i = 0; i < n; ++i) {
      co_await NextFrame{};
      resumes.push_back(static_cast<double>(Time::Frame()));
    }
  }
};

TEST_F(RoutineTest, WaitsKeepTheRoutinesOwnTimeline) {
  auto& w = engine.CreateObject("w").AddComponent<Waiter>();
  w.waits = {0.8f, 0.4f, 0.6f, 0.4f, 0.6f, 0.4f};
  // A step that does not divide the waits: resumes land on the first step at or after each due time.
  const double step = 0.003;
  w.StartRoutine("run", w.Run());
  engine.Run(3.5, step);
  std::vector<double> due = {0.8, 1.2, 1.8, 2.2, 2.8, 3.2};
  ASSERT_EQ(w.resumes.size(), due.size());
  for (size_t i = 0; i < due.size(); ++i) {
    // The slack allows for rounding in the clock. The first due time, 0.8 s, lies between steps
    // 266 and 267, so its resume lands near 0.801.
    EXPECT_GE(w.resumes[i], due[i] - 1e-9) << i;
    // The same bound holds for the last wait as for the first, which shows that the delays of
    // single resumes do not build up.
    EXPECT_LT(w.resumes[i], due[i] + step) << i;
  }
}

TEST_F(RoutineTest, RealTimeWaitsIgnoreTheTimeScale) {
  auto& w = engine.CreateObject("w").AddComponent<Waiter>();
  w.clock = Clock::Real;
  w.waits = {1.0f};
  // Stops the scaled clock altogether, so only the real clock can end the wait.
  engine.SetTimeScale(0);
  w.StartRoutine("run", w.Run());
  engine.Run(1.0);
  ASSERT_EQ(w.resumes.size(), 1u);
  EXPECT_DOUBLE_EQ(w.resumes[0], 1.0);
  EXPECT_EQ(engine.Now(), 0.0);
}

TEST_F(RoutineTest, ZeroNegativeAndNonFiniteWaitsResumeAtTheNextStep) {
  LogCapture capture;
  auto& w = engine.CreateObject("w").AddComponent<Waiter>();
  w.waits = {0.0f, -1.0f, NAN, 0.0f};
  w.StartRoutine("run", w.Run());
  EXPECT_TRUE(w.resumes.empty());  // never in the frame the wait began
  for (int i = 1; i <= 4; ++i) {
    engine.Step();
    // One resume per step: none of the four waits is skipped or merged with the next, whatever its
    // value.
    EXPECT_EQ(w.resumes.size(), static_cast<size_t>(i));
  }
  EXPECT_EQ(capture.Count(LogLevel::Error), 1u);  // the non-finite wait
}

TEST_F(RoutineTest, NextFrameWaitsExactlyOneStep) {
  auto& w = engine.CreateObject("w").AddComponent<Waiter>();
  engine.Step();
  w.StartRoutine("frames", w.Frames(3));
  engine.Run(5 * Engine::kFixedStep);
  // Started in frame 1, the routine resumes in the three frames after it. The remaining steps add
  // nothing, as it has finished.
  EXPECT_EQ(w.resumes, (std::vector<double>{2, 3, 4}));
}

TEST_F(RoutineTest, RoutineStartedWhileAnotherEngineIsCurrentWaitsOnItsOwn) {
  auto& w = engine.CreateObject("w").AddComponent<Waiter>();
  w.waits = {0.5f, 0.25f};
  Engine other;  // the newest engine is current
  ASSERT_EQ(&Engine::Current(), &other);
  // The owner's engine takes the routine, not the current one, and the current engine is the same
  // again after the call.
  w.StartRoutine("run", w.Run());
  EXPECT_EQ(other.PendingRoutineCount(), 0u);
  EXPECT_EQ(engine.PendingRoutineCount(), 1u);
  EXPECT_EQ(&Engine::Current(), &other);
  engine.Run(1.0);
  ASSERT_EQ(w.resumes.size(), 2u);
  // The routine reads Time::Now, so this also shows that a running engine's own clock is the one
  // its routines see; the other engine's clock is not moved.
  EXPECT_DOUBLE_EQ(w.resumes[0], 0.5);
  EXPECT_DOUBLE_EQ(w.resumes[1], 0.75);
}

TEST_F(RoutineTest, StoppingAndDeactivationCancelPendingRoutines) {
  auto& o = engine.CreateObject("w");
  auto& w = o.AddComponent<Waiter>();
  w.waits = {0.1f, 0.1f};
  w.StartRoutine("a", w.Run());
  // Both runs append to the same list, so an empty list later means that neither resumed.
  w.StartRoutine("b", w.Run());
  EXPECT_EQ(w.RunningRoutineCount(), 2);
  w.StopRoutine("a");
  EXPECT_EQ(w.RunningRoutineCount("a"), 0);
  EXPECT_EQ(w.RunningRoutineCount("b"), 1);
  w.StopAllRoutines();
  engine.Run(0.5);
  EXPECT_TRUE(w.resumes.empty());

  w.StartRoutine("c", w.Run());
  o.SetActive(false);
  // Switching the object on again does not bring back the routine that switching it off cancelled.
  o.SetActive(true);
  engine.Run(0.5);
  EXPECT_TRUE(w.resumes.empty());
  EXPECT_EQ(engine.PendingRoutineCount(), 0u);
}

TEST_F(RoutineTest, RoutineCannotStartOnInactiveObjectButNamedStartWorks) {
  LogCapture capture;
  auto& o = engine.CreateObject("w");
  auto& w = o.AddComponent<Waiter>();
  w.waits = {0.1f};
  // Stores a function that makes a new run for each start by name, since a single Routine object
  // stands for one run.
  w.DefineRoutine("Run", [&w] { return w.Run(); });
  o.SetActive(false);
  w.StartRoutine("Run");
  EXPECT_TRUE(capture.Contains("could not start"));
  o.SetActive(true);
  w.StartRoutine("Run");
  w.StartRoutine("Missing");
  EXPECT_TRUE(capture.Contains("No routine named 'Missing'"));
  engine.Run(0.2);
  // Only the start on the active object ran. The refused one was dropped, not kept until the
  // object became active.
  EXPECT_EQ(w.resumes.size(), 1u);
}

TEST_F(RoutineTest, RoutineMayStopItselfAndDestroyItsObject) {
  struct Self : Component {
    int after = 0;
    Routine Run() {
      co_await WaitSeconds(0.01f);
      // Stopping does not cut off the body that is running: it goes on to destroy the object and
      // ends at the next co_await, which is not resumed.
      StopAllRoutines();
      GetSceneObject()->GetEngine().Destroy(*GetSceneObject());
      co_await WaitSeconds(0.01f);
      ++after;  // never reached
    }
  };
  auto& s = engine.CreateObject("s").AddComponent<Self>();
  // Keeps the component's counter readable after the object has been destroyed.
  auto rec = s.RecordOf<Self>();
  s.StartRoutine("run", s.Run());
  engine.Run(0.1);
  EXPECT_EQ(rec->after, 0);
  EXPECT_TRUE(rec->IsDestroyed());
  EXPECT_EQ(engine.PendingRoutineCount(), 0u);
}

TEST_F(RoutineTest, TimedCallsFollowTheClockAndAreCancelledWithTheirComponent) {
  auto& o = engine.CreateObject("t");
  auto& q = o.AddComponent<Quiet>();
  std::vector<std::string> calls;
  q.CallAfter(0.25f, [&] { calls.push_back("scaled"); });
  q.CallAfter(
      0.25f, [&] { calls.push_back("real"); }, Clock::Real);
  engine.SetTimeScale(0.5f);
  engine.Run(0.3);
  // After 0.3 s of real time the scaled clock stands at 0.15, short of 0.25. The second run takes
  // it to 0.3, and the scaled call follows.
  EXPECT_EQ(calls, (Lines{"real"}));
  engine.Run(0.3);
  EXPECT_EQ(calls, (Lines{"real", "scaled"}));

  q.CallAfter(0.1f, [&] { calls.push_back("cancelled"); });
  q.CancelTimedCalls();
  q.CallAfter(0.1f, [&] { calls.push_back("destroyed"); });
  engine.Destroy(o);
  // At half speed this still gives 0.5 s of scaled time, well past both 0.1 s delays, so the calls
  // are missing because they were cancelled and not because they were early.
  engine.Run(1.0);
  EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
}  // namespace procession
