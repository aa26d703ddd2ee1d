/*
 * Exercises the engine from outside: tests build small object trees, advance time with Step or
 * Run, and compare journals, references, clocks and logged errors with what the frame rules
 * demand. The fixture owns one engine and one log, and probes reach that log through a global
 * pointer that is set only while a test runs. Destruction and scene loads asked for during a step
 * wait until its end, so many tests act, step, and only then look. Routines and timed calls are
 * driven by the same steps, on either the scaled or the real clock. The last tests cover delegates
 * and random numbers, mostly without an engine.
 */
#include "platform/engine.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace procession {
namespace {

// Every life call lands in one shared journal as "name:call".
std::vector<std::string>* journal = nullptr;

// Journals its life calls under its tag. The tag must be set before the creation call runs, or the
// first lines carry the default name. Notes are dropped while no journal is set.
class Probe : public Component {
 public:
  std::string tag = "probe";
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnFirstFrame() override { Note("first"); }
  void Update() override { Note("update"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
  void Note(const char* what) {
    if (journal) journal->push_back(tag + ":" + what);
  }
};

// A component without an Update of its own is never put in the update list.
class Quiet : public Component {
 public:
  int created = 0;
  void OnCreate() override { ++created; }
};

class EngineTest : public ::testing::Test {
 public:
  void SetUp() override { journal = &log; }
  // The log is declared after the engine and so is destroyed before it. Clearing the pointer here
  // keeps life calls made during the engine's destruction from writing into a dead vector.
  void TearDown() override { journal = nullptr; }
  // On an active object the creation and enabling calls run when the scope closes on return, after
  // the tag is in place, so the journal already holds both lines when the caller gets the probe.
  Probe& AddProbe(SceneObject& o, std::string tag) {
    Engine::BuildScope scope(o.GetEngine());  // the tag is set before the creation call
    auto& p = o.AddComponent<Probe>();
    p.tag = std::move(tag);
    return p;
  }
  // Hands over the lines gathered so far and empties the log, so a test checks one stretch of time
  // per call.
  std::vector<std::string> Take() {
    auto out = log;
    log.clear();
    return out;
  }
  Engine engine;
  std::vector<std::string> log;
};

using Lines = std::vector<std::string>;

TEST_F(EngineTest, LifeCallsRunInOrderAcrossFrames) {
  auto& o = engine.CreateObject("a");
  AddProbe(o, "a");
  EXPECT_EQ(Take(), (Lines{"a:create", "a:enable"}));
  engine.Step();
  EXPECT_EQ(Take(), (Lines{"a:first", "a:update"}));
  engine.Step();
  EXPECT_EQ(Take(), (Lines{"a:update"}));
  // Destroy only dooms the object: the next step still updates it, then disables and destroys it
  // at the end.
  engine.Destroy(o);
  engine.Step();
  EXPECT_EQ(Take(), (Lines{"a:update", "a:disable", "a:destroy"}));
}

TEST_F(EngineTest, ComponentOnInactiveObjectIsCreatedAtFirstActivation) {
  auto& parent = engine.CreateObject("parent");
  parent.SetActive(false);
  auto& child = engine.CreateObject("child", &parent);
  // The parent is off, so the creation call is held back until the hierarchy first becomes active;
  // stepping meanwhile does not trigger it.
  AddProbe(child, "c");
  engine.Step();
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(child.ActiveInHierarchy());
  parent.SetActive(true);
  EXPECT_EQ(Take(), (Lines{"c:create", "c:enable"}));
  parent.SetActive(false);
  parent.SetActive(true);
  EXPECT_EQ(Take(), (Lines{"c:disable", "c:enable"}));
  engine.Step();
  EXPECT_EQ(Take(), (Lines{"c:first", "c:update"}));
}

TEST_F(EngineTest, DisabledComponentGetsNoFirstFrameUntilEnabled) {
  auto& o = engine.CreateObject("a");
  auto& p = AddProbe(o, "a");
  // Creation and enabling have already run, so disabling is journalled, but the pending
  // first-frame call has to wait.
  p.SetEnabled(false);
  EXPECT_EQ(Take(), (Lines{"a:create", "a:enable", "a:disable"}));
  engine.Step();
  EXPECT_TRUE(Take().empty());
  AddProbe(engine.CreateObject("b"), "b");
  p.SetEnabled(true);
  engine.Step();
  // First-frame calls keep the order of creation, not the order of enabling.
  EXPECT_EQ(Take(), (Lines{"b:create", "b:enable", "a:enable", "a:first", "b:first", "a:update", "b:update"}));
}

TEST_F(EngineTest, UpdatesFollowCreationOrderAndNewComponentsWaitAFrame) {
  auto& a = engine.CreateObject("a");
  auto& b = engine.CreateObject("b");
  AddProbe(b, "b");
  // Added to the older object but after b's probe, so it comes second in both the first-frame and
  // update order.
  AddProbe(a, "a");
  engine.Step();
  EXPECT_EQ(Take(),
            (Lines{"b:create", "b:enable", "a:create", "a:enable", "b:first", "a:first", "b:update", "a:update"}));

  struct Spawner : Component {
    EngineTest* test;
    bool done = false;
    void Update() override {
      // One spawn is enough; a second would add lines to the last expected list.
      if (done) return;
      done = true;
      test->AddProbe(GetSceneObject()->GetEngine().CreateObject("late"), "late");
    }
  };
  auto& s = engine.CreateObject("s").AddComponent<Spawner>();
  s.test = this;
  engine.Step();  // Spawner's first frame and update; "late" is created inside that update
  EXPECT_EQ(Take(), (Lines{"b:update", "a:update", "late:create", "late:enable"}));
  engine.Step();
  EXPECT_EQ(Take(), (Lines{"late:first", "b:update", "a:update", "late:update"}));
}

TEST_F(EngineTest, DestroyMidFrameTakesEffectAtTheEndOfTheFrameWithChildren) {
  auto& parent = engine.CreateObject("parent");
  auto& child = engine.CreateObject("child", &parent);
  AddProbe(parent, "p");
  AddProbe(child, "c");
  struct Killer : Component {
    // A Ref turns empty once its target is freed, so the check in Update keeps later frames from
    // using a dead object.
    Ref<SceneObject> victim;
    void Update() override {
      if (victim) victim->GetEngine().Destroy(*victim);
    }
  };
  auto& killer = engine.CreateObject("killer").AddComponent<Killer>();
  engine.Step();
  // Drops the creation and first-frame lines. The victim is set only after this, so the first step
  // kills nothing and the next list starts with plain updates.
  Take();
  killer.victim = Ref<SceneObject>(&parent);
  Ref<SceneObject> childRef(&child);
  engine.Step();
  // Both still update in the frame they were doomed; the disabled calls precede the destroyed calls.
  EXPECT_EQ(Take(), (Lines{"p:update", "c:update", "p:disable", "c:disable", "p:destroy", "c:destroy"}));
  EXPECT_FALSE(killer.victim);
  EXPECT_FALSE(childRef);
  // Only the killer's own object is left at top level.
  EXPECT_EQ(engine.Roots().size(), 1u);
}

TEST_F(EngineTest, ObjectAddedToADyingTreeIsDestroyedWithIt) {
  struct Spawner : Component {
    EngineTest* test = nullptr;
    // Runs while the tree is already being torn down at the end of the step. The new child must be
    // taken along, or it would hang under a freed parent.
    void OnDestroy() override {
      SceneObject& self = *GetSceneObject();
      test->AddProbe(self.GetEngine().CreateObject("late", &self), "late");
    }
  };
  auto& o = engine.CreateObject("parent");
  o.AddComponent<Spawner>().test = this;
  engine.Destroy(o);
  engine.Step();
  // The late probe lives from creation to destruction inside one step's end, after the updates, so
  // it gets no first-frame or update call.
  EXPECT_EQ(Take(), (Lines{"late:create", "late:enable", "late:disable", "late:destroy"}));
  EXPECT_TRUE(engine.Roots().empty());
  engine.Step();  // nothing of the freed tree is left in the step's lists
  EXPECT_TRUE(Take().empty());
}

TEST_F(EngineTest, DestroyAfterDelayWaitsScaledTime) {
  auto& o = engine.CreateObject("a");
  Ref<SceneObject> ref(&o);
  engine.Destroy(o, 0.5f);
  // 0.49 seconds fall short of the 0.5 delay; the 0.02 added below makes 0.51, which passes it.
  engine.Run(0.49);
  EXPECT_TRUE(ref);
  engine.Run(0.02);
  EXPECT_FALSE(ref);
}

TEST_F(EngineTest, NonFiniteDestroyDelayIsReportedAndTakesEffectAtTheEndOfTheFrame) {
  LogCapture capture;
  auto& o = engine.CreateObject("a");
  auto& q = engine.CreateObject("b").AddComponent<Quiet>();
  Ref<SceneObject> object(&o);
  Ref<Quiet> component(&q);
  // NaN and infinity give no usable due time, so each logs one error and counts as no delay, for
  // objects and components alike.
  engine.Destroy(o, NAN);
  engine.Destroy(q, INFINITY);
  engine.Step();
  EXPECT_FALSE(object);
  EXPECT_FALSE(component);
  EXPECT_EQ(capture.Count(LogLevel::Error), 2u);
}

TEST_F(EngineTest, DestroyingAComponentLeavesItsObject) {
  auto& o = engine.CreateObject("a");
  auto& p = AddProbe(o, "a");
  Ref<Probe> ref(&p);
  engine.Destroy(p);
  engine.Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(o.GetComponent<Probe>(), nullptr);
  // Nothing was taken before, so this is the component's whole life. The component was doomed
  // before its first step, yet still gets its first frame and update.
  EXPECT_EQ(Take(), (Lines{"a:create", "a:enable", "a:first", "a:update", "a:disable", "a:destroy"}));
}

TEST_F(EngineTest, RecordStaysReadableAfterItsObjectIsGone) {
  auto& o = engine.CreateObject("marker");
  auto& p = AddProbe(o, "m");
  // Unlike a Ref, which turns empty, a Record taken beforehand keeps the component's fields
  // readable after destruction, while its links to the object and to sibling components read as
  // null.
  Record<Probe> record = p.RecordOf<Probe>();
  engine.Destroy(o);
  engine.Step();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->tag, "m");
  EXPECT_TRUE(record->IsDestroyed());
  EXPECT_EQ(record->GetSceneObject(), nullptr);
  EXPECT_EQ(record->GetComponent<Probe>(), nullptr);
  record->StartRoutine("x", Routine{});  // operations on a record do nothing
  record->SetEnabled(false);
}

TEST_F(EngineTest, ActivityIsInheritedFromParents) {
  auto& a = engine.CreateObject("a");
  auto& b = engine.CreateObject("b", &a);
  auto& c = engine.CreateObject("c", &b);
  b.SetActive(false);
  EXPECT_TRUE(a.ActiveInHierarchy());
  EXPECT_FALSE(b.ActiveInHierarchy());
  EXPECT_FALSE(c.ActiveInHierarchy());
  EXPECT_TRUE(c.ActiveSelf());
  a.SetActive(false);
  b.SetActive(true);
  // c's own flag is still true, but a is off now, and any inactive ancestor makes it inactive.
  EXPECT_FALSE(c.ActiveInHierarchy());
  a.SetActive(true);
  EXPECT_TRUE(c.ActiveInHierarchy());
}

TEST_F(EngineTest, FindChildByNameAndPath) {
  auto& a = engine.CreateObject("a");
  auto& b = engine.CreateObject("b", &a);
  auto& c = engine.CreateObject("c", &b);
  EXPECT_EQ(a.FindChild("b"), &b);
  EXPECT_EQ(a.FindChild("b/c"), &c);
  // c is a grandchild, and a name without a slash is matched against direct children only.
  EXPECT_EQ(a.FindChild("c"), nullptr);
  EXPECT_EQ(a.FindChild("b/x"), nullptr);
  EXPECT_EQ(engine.FindObject("c"), &c);
}

TEST_F(EngineTest, WorldPlacementComposesParents) {
  auto& a = engine.CreateObject("a");
  auto& b = engine.CreateObject("b", &a);
  a.SetLocalPosition({10, 0, 0});
  a.SetLocalEulerAngles({0, 0, 90});
  a.SetLocalScale({2, 2, 2});
  b.SetLocalPosition({1, 0, 0});
  // The child's (1,0,0) is doubled, turned 90 degrees about z to (0,2,0) and shifted by the
  // parent's 10, giving (10,2,0).
  Vec3 p = b.Position();
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  b.SetPosition({0, 0, 0});
  Vec3 back = b.Position();
  EXPECT_NEAR(back.x, 0, 1e-5);
  EXPECT_NEAR(back.y, 0, 1e-5);
  Vec3 e = b.Rotation().ToEuler();
  EXPECT_NEAR(e.z, 90, 1e-3);
  // Detaching with the world placement kept moves the parent's 90 degrees into the local angles.
  b.SetParent(nullptr, true);
  EXPECT_NEAR(b.Position().x, 0, 1e-5);
  EXPECT_NEAR(b.LocalEulerAngles().z, 90, 1e-3);
}

// The angle in degrees between two rotations, worked out in double so that it resolves far below
// the float precision of the inputs.
double DegreesBetween(Quat a, Quat b) {
  // A quaternion and its negation are the same rotation, so the sign of the dot product is
  // dropped; otherwise such a pair would read as 360 degrees apart.
  double dot = std::fabs(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w);
  // These three are the vector part of a's conjugate times b, the rotation leading from a to b.
  // Its length is the sine of half the angle, and the dot product is the cosine.
  double cx = double(a.w) * b.x - double(a.x) * b.w - double(a.y) * b.z + double(a.z) * b.y;
  double cy = double(a.w) * b.y + double(a.x) * b.z - double(a.y) * b.w - double(a.z) * b.x;
  double cz = double(a.w) * b.z - double(a.x) * b.y + double(a.y) * b.x - double(a.z) * b.w;
  // The arc tangent of sine over cosine stays exact near zero, where an arc cosine of the dot
  // product would lose most of its digits.
  return 2 * std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot) * 180 / 3.14159265358979323846;
}

TEST(QuatTest, EulerRoundTrips) {
  // Pitches close to straight up or down, where yaw and roll nearly coincide, included.
  for (Vec3 e : {Vec3{10, 20, 30}, Vec3{0, 0, 270}, Vec3{45, 0, 0}, Vec3{300, 120, 15}, Vec3{89.5f, 30, 40},
                 Vec3{-89.3f, 20, 50}, Vec3{270.9f, 200, 10}, Vec3{90, 30, 40}, Vec3{-90, 0, 75}}) {
    Quat a = Quat::FromEuler(e);
    // Rotations are compared, not angles, because different triples can name the same rotation: a
    // pitch of 270.9 may come back in another form and still be right.
    EXPECT_LT(DegreesBetween(a, Quat::FromEuler(a.ToEuler())), 0.01) << e.x << "," << e.y << "," << e.z;
  }
  // At a pitch of 90, yaw and roll turn about the same axis, so only their combination is fixed.
  // The whole turn is expected back as yaw 30 with roll 0.
  Vec3 upright = Quat::FromEuler({90, 30, 0}).ToEuler();
  EXPECT_NEAR(upright.x, 90, 1e-2);
  EXPECT_NEAR(upright.y, 30, 1e-2);
  EXPECT_NEAR(upright.z, 0, 1e-2);
}

// ---------------------------------------------------------------------------------------------
// The frame step's order

TEST_F(EngineTest, StepRunsItsPhasesInTheFixedOrder) {
  struct Recorder : Component {
    std::vector<std::string>* out;
    void OnFirstFrame() override { out->push_back("first"); }
    void Update() override {
      // A zero delay does not run in the step that asked for it. The first step's call lands in
      // the second step, after its update, and the second step's call is still waiting when the
      // test ends, so "timed" appears once.
      out->push_back("update");
      CallAfter(0, [this] { out->push_back("timed"); });
    }
    void OnInput(const InputEvent&) override { out->push_back("input"); }
  };
  std::vector<std::string> order;
  auto& o = engine.CreateObject("r");
  auto& r = o.AddComponent<Recorder>();
  // Must be set before the first step, since the callbacks write through it without a check.
  r.out = &order;
  engine.SetInputRouter([&](const InputEvent& e) { r.OnInput(e); });
  engine.SetPhaseHandler(StepPhase::Tweens, [&] { order.push_back("tweens"); });
  engine.SetPhaseHandler(StepPhase::ReactiveTimers, [&] { order.push_back("reactive"); });
  engine.SetPhaseHandler(StepPhase::Physics, [&] { order.push_back("physics"); });
  engine.AddEndOfStepHook([&] { order.push_back("end"); });
  // Time zero is due at once, so the event is delivered in the first step, ahead of the
  // first-frame call.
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
  // Posted out of time order on purpose. Step n takes the times after n-1 and up to n steps: 0.5
  // goes to frame 1, while 2.5 and exactly 3.0 both go to frame 3.
  engine.PostInput({InputEvent::Kind::PointerDown, 2.5 * step});
  engine.PostInput({InputEvent::Kind::PointerDown, 0.5 * step});
  engine.PostInput({InputEvent::Kind::PointerDown, 3.0 * step});
  engine.Run(4 * step);
  EXPECT_EQ(frames, (std::vector<uint64_t>{1, 3, 3}));
}

TEST_F(EngineTest, BadStepsAndTimeScalesAreRejected) {
  LogCapture capture;
  for (double bad : {0.0, -1.0, std::nan(""), static_cast<double>(INFINITY)}) EXPECT_FALSE(engine.Step(bad)) << bad;
  // A rejected step leaves the clock alone and logs one error, four in all here.
  EXPECT_EQ(engine.FrameCount(), 0u);
  EXPECT_EQ(capture.Count(LogLevel::Error), 4u);
  // More steps than can be counted.
  EXPECT_EQ(engine.Run(1e300, 1e-300), 0u);
  // This asks for 1e40 steps, far beyond a 64-bit count, and the call above overflows even a
  // double. Each refusal adds one error to the earlier four.
  EXPECT_EQ(engine.Run(1e30, 1e-10), 0u);
  EXPECT_EQ(capture.Count(LogLevel::Error), 6u);
  EXPECT_EQ(engine.FrameCount(), 0u);
  EXPECT_FALSE(engine.SetTimeScale(-1));
  EXPECT_FALSE(engine.SetTimeScale(NAN));
  // Rejected values leave the previous scale in force.
  EXPECT_EQ(engine.TimeScale(), 1.0f);
}

TEST_F(EngineTest, ScaledAndRealClocks) {
  engine.SetTimeScale(0.5f);
  // One real second at the fixed step of 1/1024 is 1024 frames; at half scale the game clock gets
  // half of it. These values are exact in binary, hence the tight comparisons.
  engine.Run(1.0);
  EXPECT_DOUBLE_EQ(engine.RealNow(), 1.0);
  EXPECT_DOUBLE_EQ(engine.Now(), 0.5);
  EXPECT_EQ(engine.FrameCount(), 1024u);
  EXPECT_FLOAT_EQ(Time::Delta(), 0.5f / 1024);
  EXPECT_FLOAT_EQ(Time::RealDelta(), 1.0f / 1024);
}

TEST_F(EngineTest, FloatTimerAddingTheFixedStepAccumulatesNoError) {
  float timer = 0;
  // The step is a power of two, and sums up to 300 in units of 1/1024 need 19 bits, which fit a
  // float's 24. A step such as 0.001 would round on the way.
  for (int i = 0; i < 1024 * 300; ++i) timer += static_cast<float>(Engine::kFixedStep);
  EXPECT_EQ(timer, 300.0f);
}

// ---------------------------------------------------------------------------------------------
// Routines and timed calls

class Waiter : public Component {
 public:
  std::vector<double> resumes;  // scaled clock at each resume
  // Fill this before starting Run and leave it alone until the routine ends: the loop holds
  // iterators into it across every suspension.
  std::vector<float> waits;
  Clock clock = Clock::Scaled;
  Routine Run() {
    for (float w : waits) {
      co_await WaitSeconds(w, clock);
      resumes.push_back(clock == Clock::Scaled ? Time::Now() : Time::RealNow());
    }
  }
  // Notes the frame number at each resume, so a skipped or doubled frame shows up directly.
  Routine Frames(int n) {
    for (int i = 0; i < n; ++i) {
      co_await NextFrame{};
      resumes.push_back(static_cast<double>(Time::Frame()));
    }
  }
};

TEST_F(EngineTest, WaitsKeepTheRoutinesOwnTimeline) {
  auto& w = engine.CreateObject("w").AddComponent<Waiter>();
  w.waits = {0.8f, 0.4f, 0.6f, 0.4f, 0.6f, 0.4f};
  // A step that does not divide the waits: resumes land on the first step at or after each due time.
  const double step = 0.003;
  w.StartRoutine("run", w.Run());
  // Each wait counts from when the previous one was due, not from when it resumed. Otherwise every
  // resume, late by up to a step, would push back all the later ones.
  engine.Run(3.5, step);
  std::vector<double> due = {0.8, 1.2, 1.8, 2.2, 2.8, 3.2};
  ASSERT_EQ(w.resumes.size(), due.size());
  for (size_t i = 0; i < due.size(); ++i) {
    EXPECT_GE(w.resumes[i], due[i] - 1e-9) << i;
    // Less than one step late, even for the sixth wait; the small slack in the line above only
    // absorbs rounding.
    EXPECT_LT(w.resumes[i], due[i] + step) << i;
  }
}

TEST_F(EngineTest, RealTimeWaitsIgnoreTheTimeScale) {
  auto& w = engine.CreateObject("w").AddComponent<Waiter>();
  w.clock = Clock::Real;
  w.waits = {1.0f};
  // Stops the scaled clock altogether, so a resume can only come from the real one.
  engine.SetTimeScale(0);
  w.StartRoutine("run", w.Run());
  engine.Run(1.0);
  ASSERT_EQ(w.resumes.size(), 1u);
  EXPECT_DOUBLE_EQ(w.resumes[0], 1.0);
  EXPECT_EQ(engine.Now(), 0.0);
}

TEST_F(EngineTest, ZeroNegativeAndNonFiniteWaitsResumeAtTheNextStep) {
  LogCapture capture;
  auto& w = engine.CreateObject("w").AddComponent<Waiter>();
  // Each of these takes one step, so four waits need four steps. Zero and negative values pass
  // without an error; only NaN is logged.
  w.waits = {0.0f, -1.0f, NAN, 0.0f};
  w.StartRoutine("run", w.Run());
  EXPECT_TRUE(w.resumes.empty());  // never in the frame the wait began
  for (int i = 1; i <= 4; ++i) {
    engine.Step();
    EXPECT_EQ(w.resumes.size(), static_cast<size_t>(i));
  }
  EXPECT_EQ(capture.Count(LogLevel::Error), 1u);  // the non-finite wait
}

TEST_F(EngineTest, NextFrameWaitsExactlyOneStep) {
  auto& w = engine.CreateObject("w").AddComponent<Waiter>();
  engine.Step();
  // Started after frame 1, so the three resumes fall on frames 2, 3 and 4; the further steps show
  // that nothing more follows.
  w.StartRoutine("frames", w.Frames(3));
  engine.Run(5 * Engine::kFixedStep);
  EXPECT_EQ(w.resumes, (std::vector<double>{2, 3, 4}));
}

TEST_F(EngineTest, RoutineStartedWhileAnotherEngineIsCurrentWaitsOnItsOwn) {
  auto& w = engine.CreateObject("w").AddComponent<Waiter>();
  w.waits = {0.5f, 0.25f};
  Engine other;  // the newest engine is current
  ASSERT_EQ(&Engine::Current(), &other);
  // The wait must be queued on the engine that owns the component, not on the current one, and the
  // start must leave the current engine as it was.
  w.StartRoutine("run", w.Run());
  EXPECT_EQ(other.PendingRoutineCount(), 0u);
  EXPECT_EQ(engine.PendingRoutineCount(), 1u);
  EXPECT_EQ(&Engine::Current(), &other);
  engine.Run(1.0);
  ASSERT_EQ(w.resumes.size(), 2u);
  EXPECT_DOUBLE_EQ(w.resumes[0], 0.5);
  EXPECT_DOUBLE_EQ(w.resumes[1], 0.75);
}

TEST_F(EngineTest, StoppingAndDeactivationCancelPendingRoutines) {
  auto& o = engine.CreateObject("w");
  auto& w = o.AddComponent<Waiter>();
  w.waits = {0.1f, 0.1f};
  w.StartRoutine("a", w.Run());
  w.StartRoutine("b", w.Run());
  EXPECT_EQ(w.RunningRoutineCount(), 2);
  w.StopRoutine("a");
  EXPECT_EQ(w.RunningRoutineCount("a"), 0);
  EXPECT_EQ(w.RunningRoutineCount("b"), 1);
  w.StopAllRoutines();
  // Both waits of 0.1 would be long over by now, so an empty list proves the cancellation.
  engine.Run(0.5);
  EXPECT_TRUE(w.resumes.empty());

  w.StartRoutine("c", w.Run());
  // Deactivation cancels the routine for good; switching the object on again does not take it up.
  o.SetActive(false);
  o.SetActive(true);
  engine.Run(0.5);
  EXPECT_TRUE(w.resumes.empty());
  EXPECT_EQ(engine.PendingRoutineCount(), 0u);
}

TEST_F(EngineTest, RoutineCannotStartOnInactiveObjectButNamedStartWorks) {
  LogCapture capture;
  auto& o = engine.CreateObject("w");
  auto& w = o.AddComponent<Waiter>();
  w.waits = {0.1f};
  // Stores a maker under the name, because a started routine is used up: each start by name needs
  // a fresh one.
  w.DefineRoutine("Run", [&w] { return w.Run(); });
  o.SetActive(false);
  w.StartRoutine("Run");
  EXPECT_TRUE(capture.Contains("could not start"));
  o.SetActive(true);
  w.StartRoutine("Run");
  w.StartRoutine("Missing");
  EXPECT_TRUE(capture.Contains("No routine named 'Missing'"));
  engine.Run(0.2);
  // Only the start made while the object was active ran; the refused one is not made up for later.
  EXPECT_EQ(w.resumes.size(), 1u);
}

TEST_F(EngineTest, RoutineMayStopItselfAndDestroyItsObject) {
  struct Self : Component {
    int after = 0;
    Routine Run() {
      co_await WaitSeconds(0.01f);
      // Stopping from inside does not cut the body short: it runs on to the next co_await, so the
      // Destroy below still happens, and it is not resumed from there.
      StopAllRoutines();
      GetSceneObject()->GetEngine().Destroy(*GetSceneObject());
      co_await WaitSeconds(0.01f);
      ++after;  // never reached
    }
  };
  auto& s = engine.CreateObject("s").AddComponent<Self>();
  // Taken before the run because the object is gone afterwards and its counter must still be read.
  auto rec = s.RecordOf<Self>();
  s.StartRoutine("run", s.Run());
  engine.Run(0.1);
  EXPECT_EQ(rec->after, 0);
  EXPECT_TRUE(rec->IsDestroyed());
  EXPECT_EQ(engine.PendingRoutineCount(), 0u);
}

TEST_F(EngineTest, TimedCallsFollowTheClockAndAreCancelledWithTheirComponent) {
  auto& o = engine.CreateObject("t");
  auto& q = o.AddComponent<Quiet>();
  std::vector<std::string> calls;
  q.CallAfter(0.25f, [&] { calls.push_back("scaled"); });
  q.CallAfter(
      0.25f, [&] { calls.push_back("real"); }, Clock::Real);
  engine.SetTimeScale(0.5f);
  // After 0.3 real seconds at half speed the scaled clock stands at 0.15, so only the real call is
  // due. Another 0.3 brings it to 0.3, past 0.25.
  engine.Run(0.3);
  EXPECT_EQ(calls, (Lines{"real"}));
  engine.Run(0.3);
  EXPECT_EQ(calls, (Lines{"real", "scaled"}));

  q.CallAfter(0.1f, [&] { calls.push_back("cancelled"); });
  q.CancelTimedCalls();
  q.CallAfter(0.1f, [&] { calls.push_back("destroyed"); });
  // The component goes at the end of the first step, well before the call's 0.1 is up, and takes
  // the pending call with it.
  engine.Destroy(o);
  engine.Run(1.0);
  EXPECT_EQ(calls.size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// References, templates, copies and scenes

class Linker : public Component {
 public:
  // Reference fields in three forms: to an object, to a component and in a list. A copy must
  // redirect those that point into the copied tree and keep those that point outside it.
  Ref<SceneObject> inside;
  Ref<SceneObject> outside;
  Ref<Linker> sibling;
  std::vector<Ref<Probe>> probes;
  InspectorEvent onPoke;
  int value = 0;
};

TEST_F(EngineTest, CopyRemapsReferencesInsideTheTreeAndKeepsOthers) {
  auto& outsider = engine.CreateObject("outsider");
  auto& root = engine.CreateObject("root");
  auto& child = engine.CreateObject("child", &root);
  auto& probe = AddProbe(child, "orig");
  auto& l = root.AddComponent<Linker>();
  auto& l2 = child.AddComponent<Linker>();
  l.inside = Ref<SceneObject>(&child);
  l.outside = Ref<SceneObject>(&outsider);
  l.sibling = Ref<Linker>(&l2);
  l.probes = {Ref<Probe>(&probe)};
  l.value = 7;
  int pokedOriginal = 0, pokedCopy = 0;
  // The callback is copied with the event and both copies share the two counters, so only the tag
  // of the probe handed in tells which target was reached.
  l.onPoke.AddListener(Ref<Probe>(&probe), [&](Probe& p) { (p.tag == "orig" ? pokedOriginal : pokedCopy)++; });
  // Clears the original's lines, so the next list shows the copy's calls alone.
  Take();

  auto& copy = engine.Instantiate(root);
  auto* cl = copy.GetComponent<Linker>();
  ASSERT_NE(cl, nullptr);
  SceneObject* copyChild = copy.FindChild("child");
  ASSERT_NE(copyChild, nullptr);
  EXPECT_NE(copyChild, &child);
  // Points at the copied child, not the original one, while the reference to the outsider below is
  // unchanged.
  EXPECT_EQ(cl->inside.Get(), copyChild);
  EXPECT_EQ(cl->outside.Get(), &outsider);
  EXPECT_EQ(cl->sibling.Get(), copyChild->GetComponent<Linker>());
  ASSERT_EQ(cl->probes.size(), 1u);
  EXPECT_EQ(cl->probes[0].Get(), copyChild->GetComponent<Probe>());
  EXPECT_EQ(cl->value, 7);
  // The copy's components are created after every field was copied.
  EXPECT_EQ(Take(), (Lines{"orig:create", "orig:enable"}));

  // The copy was created with the tag "orig", copied from the original; renaming it lets the
  // callback tell the two probes apart.
  copyChild->GetComponent<Probe>()->tag = "copy";
  cl->onPoke.Invoke();
  l.onPoke.Invoke();
  EXPECT_EQ(pokedOriginal, 1);
  EXPECT_EQ(pokedCopy, 1);
}

TEST_F(EngineTest, TemplatesAreBuiltOnceAndCopiedLive) {
  int builds = 0;
  // The builder runs at the first load and its result is kept, so the second load returns the same
  // object without another build.
  engine.RegisterTemplate("SYS Thing", [&](SceneObject& root) {
    ++builds;
    auto& p = root.AddComponent<Probe>();
    p.tag = "tpl";
    engine.CreateObject("part", &root);
  });
  SceneObject* tpl = engine.LoadTemplate("SYS Thing");
  ASSERT_NE(tpl, nullptr);
  EXPECT_EQ(engine.LoadTemplate("SYS Thing"), tpl);
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(tpl->IsTemplate());
  EXPECT_FALSE(tpl->ActiveInHierarchy());
  engine.Step();
  EXPECT_TRUE(Take().empty());  // a template is never created nor updated

  // The copy of an inactive template is an ordinary live object, and its components get their
  // creation calls now.
  auto& live = engine.Instantiate(*tpl);
  EXPECT_FALSE(live.IsTemplate());
  EXPECT_TRUE(live.ActiveInHierarchy());
  EXPECT_NE(live.FindChild("part"), nullptr);
  EXPECT_EQ(Take(), (Lines{"tpl:create", "tpl:enable"}));

  LogCapture capture;
  EXPECT_EQ(engine.LoadTemplate("SYS Nothing"), nullptr);
  EXPECT_TRUE(capture.Contains("No object template named \"SYS Nothing\""));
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
  // Outside a step the load is carried out at once, so the scene's object can already be found.
  // This reference later tells the old object from its rebuilt namesake.
  Ref<SceneObject> first(engine.FindObject("scene object"));
  Take();

  struct Reloader : Component {
    void Update() override {
      GetSceneObject()->GetEngine().LoadScene("SC Test");
      GetSceneObject()->GetEngine().Destroy(*this);
    }
  };
  engine.CreateObject("reloader").AddComponent<Reloader>();
  engine.Step();
  // The old object is freed although one of the same name exists again; the second build made the
  // new one.
  EXPECT_FALSE(first);
  EXPECT_NE(engine.FindObject("scene object"), nullptr);
  EXPECT_NE(engine.FindObject("keeper"), nullptr);
  EXPECT_EQ(engine.FindObject("reloader"), nullptr);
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
      // An empty name asks for nothing, which ends the chain of loads.
      if (!next.empty()) GetSceneObject()->GetEngine().LoadScene(next);
    }
    Routine Later() {
      GetSceneObject()->GetEngine().LoadScene(next);
      co_await NextFrame{};
    }
  };
  engine.RegisterScene("SC First", [](Engine& e) {
    // The name is set after AddComponent, yet OnCreate sees it, because creation calls are held
    // back until the builder has finished.
    e.CreateObject("first").AddComponent<Loader>().next = "SC Second";
    e.CreateObject("first, later part").AddComponent<Loader>();
  });
  engine.RegisterScene("SC Second", [](Engine& e) { e.CreateObject("second").AddComponent<Loader>().next = ""; });

  // A creation call during the scene's own load asks for the next scene.
  engine.LoadScene("SC First");
  // The request does not cut short the load in progress, and the second scene waits for a step.
  EXPECT_NE(engine.FindObject("first, later part"), nullptr);
  EXPECT_EQ(engine.FindObject("second"), nullptr);
  engine.Step();
  EXPECT_EQ(engine.FindObject("first"), nullptr);
  EXPECT_NE(engine.FindObject("second"), nullptr);

  // So does a routine started between steps.
  auto& loader = *engine.FindObject("second")->GetComponent<Loader>();
  loader.next = "SC First";
  loader.StartRoutine("later", loader.Later());
  EXPECT_NE(engine.FindObject("second"), nullptr);
  engine.Step();
  EXPECT_EQ(engine.FindObject("second"), nullptr);
  // One step carries out one load: the request made by the new scene's own creation call is left
  // for the step after.
  EXPECT_EQ(engine.ActiveSceneName(), "SC First");
  engine.Step();  // whose creation call asked for the second scene again
  EXPECT_EQ(engine.ActiveSceneName(), "SC Second");
}

TEST_F(EngineTest, OnlyTopLevelObjectsSurviveSceneLoads) {
  LogCapture capture;
  auto& a = engine.CreateObject("a");
  auto& b = engine.CreateObject("b", &a);
  // b has a parent, so the request is refused with a warning and its flag stays off.
  b.SetSurviveSceneLoad(true);
  EXPECT_FALSE(b.SurvivesSceneLoad());
  EXPECT_EQ(capture.Count(LogLevel::Warning), 1u);
}

TEST_F(EngineTest, InspectorEventSkipsDestroyedTargetsAndRunsInOrder) {
  auto& a = engine.CreateObject("a");
  auto& p = AddProbe(a, "a");
  std::vector<int> calls;
  InspectorEvent ev;
  // A listener without a target has nothing that can be destroyed, so it still runs in the second
  // round, when the one tied to the probe is skipped.
  ev.AddListener([&] { calls.push_back(1); });
  ev.AddListener(Ref<Probe>(&p), [&](Probe&) { calls.push_back(2); });
  ev.AddListener([&] { calls.push_back(3); });
  ev.Invoke();
  engine.Destroy(a);
  engine.Step();
  ev.Invoke();
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 1, 3}));
}

TEST(DelegateTest, HandlersRunInOrderAndCanBeRemoved) {
  Delegate<int> d;
  std::vector<int> seen;
  auto h1 = d.Add([&](int v) { seen.push_back(v); });
  d.Add([&](int v) { seen.push_back(v * 10); });
  d(1);
  // The handle from Add removes just that handler: the first call gives 1 and 10, the second only
  // 20.
  d.Remove(h1);
  d(2);
  EXPECT_EQ(seen, (std::vector<int>{1, 10, 20}));
}

// ---------------------------------------------------------------------------------------------
// Random

TEST(RandomTest, SameSeedSameSequenceAndFixedValues) {
  RandomGenerator a(42), b(42), c(43);
  std::vector<uint32_t> sa, sb, sc;
  for (int i = 0; i < 8; ++i) {
    sa.push_back(a.NextU32());
    sb.push_back(b.NextU32());
    sc.push_back(c.NextU32());
  }
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);
  // The sequence is our own code, so it is fixed for every standard library and platform.
  RandomGenerator fixed(1);
  // Pins the algorithm itself: a change to the generator or its seeding would alter every seeded
  // sequence and fail here.
  EXPECT_EQ(fixed.NextU32(), 1695107594u);
}

TEST(RandomTest, DistributionsStayInTheirRanges) {
  RandomGenerator g(7);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 20000; ++i) {
    float v = g.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    float r = g.Range(-2.0f, 3.0f);
    ASSERT_GE(r, -2.0f);
    ASSERT_LE(r, 3.0f);
    // Whole-number ranges leave out the upper bound, giving 0, 1 or 2, while float ranges may
    // return either end. The flags below make sure both outer values really occur.
    int k = g.Range(0, 3);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 3);
    sawLow |= k == 0;
    sawHigh |= k == 2;
  }
  EXPECT_TRUE(sawLow && sawHigh);
  EXPECT_EQ(g.Range(5, 5), 5);
  // An empty or reversed range gives back its first bound instead of failing.
  EXPECT_EQ(g.Range(5, 2), 5);
  EXPECT_EQ(g.Range(1.5f, 1.5f), 1.5f);

  // A range wider than the largest float still spreads over both halves.
  int negative = 0, positive = 0;
  for (int i = 0; i < 1000; ++i) {
    // The width of this range overflows a float to infinity, so scaling a random value by high
    // minus low would not work.
    float r = g.Range(-FLT_MAX, FLT_MAX);
    ASSERT_TRUE(r >= -FLT_MAX && r <= FLT_MAX) << r;
    (r < 0 ? negative : positive)++;
  }
  // About 500 of 1000 are expected on each side; 400 leaves ample room for chance while still
  // catching a lopsided spread.
  EXPECT_GT(negative, 400);
  EXPECT_GT(positive, 400);
}

TEST(RandomTest, EngineGeneratorIsSeedable) {
  Engine e;
  Random::Seed(99);
  float first = Random::Value();
  // Seeding again restarts the sequence, so the first value must repeat exactly.
  Random::Seed(99);
  EXPECT_EQ(Random::Value(), first);
}

}  // namespace
}  // namespace procession
