/*
 * Checks the easing curves as plain functions, then drives animations by hand through a Tweening
 * object and compares what they wrote. An animation is made by To with a getter, a setter, an end
 * value, a duration and options, and nothing moves until Advance is called with a scaled and a
 * real time step. Probes record reads and writes, so tests can tell when the start was sampled and
 * which pass wrote what. Later tests kill or start animations from inside callbacks, and check
 * that handles and creation order survive the reuse of records.
 */
#include "platform/motion/tweening.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace procession {
namespace {

constexpr float kStep = 0.25f;  // exact in binary, so elapsed times below are exact

// A value an animation writes, with every write recorded.
struct Probe {
  float value = 0;
  std::vector<float> writes;
  int reads = 0;
};
// Counts the calls, so that a test can tell at which update the start value was sampled.
float Read(Probe& p) {
  ++p.reads;
  return p.value;
}
void Write(Probe& p, float v) {
  p.value = v;
  p.writes.push_back(v);
}

struct VecProbe {
  Vec3 value;
};
Vec3 ReadVec(VecProbe& p) { return p.value; }
void WriteVec(VecProbe& p, Vec3 v) { p.value = v; }

class TweeningTest : public ::testing::Test {
 protected:
  // Read and Write are template arguments and only the probe's address is passed, so the probe
  // must stay in place while its animation runs.
  TweenHandle FloatTo(Probe& p, float end, float duration, TweenOptions options = {}) {
    return tweens.To<&Read, &Write>(&p, end, duration, options);
  }
  // Feeds the same step to both clocks, so a test that uses it gives the same result whichever
  // clock an animation follows.
  void Advance(int steps = 1, float dt = kStep) {
    for (int i = 0; i < steps; ++i) tweens.Advance(dt, dt);
  }
  Tweening tweens;
};

// ---------------------------------------------------------------------------------------------
// Eases

struct EaseFamily {
  Ease in, out, inOut;
  bool halvesAreIn;  // back and elastic use a wider overshoot and period in their in-out form
};
const EaseFamily kFamilies[] = {
    {Ease::InSine, Ease::OutSine, Ease::InOutSine, true},
    {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, true},
    {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, true},
    {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart, true},
    {Ease::InQuint, Ease::OutQuint, Ease::InOutQuint, true},
    {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo, true},
    {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc, true},
    {Ease::InBack, Ease::OutBack, Ease::InOutBack, false},
    {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic, false},
    {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce, true},
};

TEST(Ease, EveryCurveMapsZeroToZeroAndOneToOneExactly) {
  for (int i = 0; i < kEaseCount; ++i) {
    const Ease e = static_cast<Ease>(i);
    EXPECT_EQ(EaseValue(e, 0), 0.f) << EaseName(e);
    EXPECT_EQ(EaseValue(e, 1), 1.f) << EaseName(e);
    // Progress outside 0 to 1 is clamped, for overshooting curves such as back and elastic too.
    EXPECT_EQ(EaseValue(e, -3), 0.f) << EaseName(e);
    EXPECT_EQ(EaseValue(e, 7), 1.f) << EaseName(e);
  }
}

// Out is In mirrored, and InOut is In squeezed into the first half and Out into the second.
TEST(Ease, OutMirrorsInAndInOutJoinsBothHalves) {
  for (const auto& f : kFamilies) {
    for (float t : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
      // For OutCubic at 0.5 this reads 1 - 0.5^3 = 0.875, the value that the tests of the default
      // ease rely on.
      EXPECT_NEAR(EaseValue(f.out, t), 1 - EaseValue(f.in, 1 - t), 2e-5f) << EaseName(f.out) << " t=" << t;
    }
    for (float t : {0.1f, 0.2f, 0.4f}) {
      // Symmetry about the middle point holds for back and elastic as well, so it is checked
      // outside the condition below.
      EXPECT_NEAR(EaseValue(f.inOut, 1 - t), 1 - EaseValue(f.inOut, t), 2e-5f) << EaseName(f.inOut);
      if (f.halvesAreIn) {
        // For InOutQuad at 0.2 this is InQuad(0.4) / 2 = 0.16 / 2 = 0.08. The sample times stay
        // below 0.5, where the first half ends.
        EXPECT_NEAR(EaseValue(f.inOut, t), EaseValue(f.in, 2 * t) / 2, 2e-5f) << EaseName(f.inOut) << " t=" << t;
      }
    }
    EXPECT_NEAR(EaseValue(f.inOut, 0.5f), 0.5f, 1e-5f) << EaseName(f.inOut);
  }
}

// The expected values come from the closed forms. InCirc at 0.6 is 1 - sqrt(1 - 0.36) = 0.2,
// InExpo at 0.5 is 2^-5 = 0.03125, and OutBounce first touches 1 at 1 / 2.75.
TEST(Ease, CurvesHaveTheirKnownValues) {
  struct Case {
    Ease ease;
    float t, expected;
  };
  // clang-format off
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},          {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InQuad, 0.5f, 0.25f},         {Ease::InQuint, 0.5f, 0.03125f},
      {Ease::InSine, 0.5f, 1 - std::sqrt(0.5f)}, {Ease::InExpo, 0.5f, 0.03125f},
      {Ease::InCirc, 0.6f, 0.2f},          {Ease::InBack, 0.5f, -0.0876975f},
      {Ease::OutElastic, 0.5f, 1.015625f}, {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::OutBounce, 1 / 2.75f, 1.0f},   {Ease::InOutBack, 0.25f, -0.0996818f},
      {Ease::InOutElastic, 0.25f, 0.0119694f},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f) << EaseName(c.ease);
}

// ---------------------------------------------------------------------------------------------
// Animations

TEST_F(TweeningTest, WritesEasedValuesAndEndsOnTheEndValueExactly) {
  Probe p;
  p.value = 2;
  TweenOptions o;
  o.ease = Ease::Linear;
  FloatTo(p, 0.1f, 1, o);
  Advance(4);
  ASSERT_EQ(p.writes.size(), 4u);
  EXPECT_FLOAT_EQ(p.writes[0], 2 + (0.1f - 2) * 0.25f);
  EXPECT_FLOAT_EQ(p.writes[2], 2 + (0.1f - 2) * 0.75f);
  // Compared exactly, unlike the values on the way: 2 + (0.1f - 2) can round to a neighbour of
  // 0.1f, so the last write has to be the end value itself.
  EXPECT_EQ(p.writes[3], 0.1f);
  EXPECT_EQ(tweens.RunningCount(), 0u);
  Advance();
  EXPECT_EQ(p.writes.size(), 4u);
}

TEST_F(TweeningTest, DefaultEaseIsOutCubic) {
  Probe p;
  FloatTo(p, 1, 1);
  Advance(2);
  EXPECT_FLOAT_EQ(p.writes[1], 0.875f);
}

TEST_F(TweeningTest, StartIsReadWhenTheAnimationBeginsToMove) {
  Probe p;
  p.value = 5;
  TweenOptions o;
  o.ease = Ease::Linear;
  o.delay = 0.5f;
  FloatTo(p, 10, 1, o);
  EXPECT_EQ(p.reads, 0);
  Advance();  // 0.25 of the delay
  EXPECT_EQ(p.reads, 0);
  EXPECT_TRUE(p.writes.empty());
  p.value = 6;  // moved during the delay: the animation starts here
  Advance();    // the delay ends exactly at this step's end
  EXPECT_EQ(p.reads, 1);
  ASSERT_EQ(p.writes.size(), 1u);
  // The delay is used up with no time left over, so progress is 0 and the write is the start value
  // just read. Two more steps then give 6 + (10 - 6) * 0.5 = 8.
  EXPECT_EQ(p.writes[0], 6);
  Advance(2);
  EXPECT_EQ(p.writes.back(), 8);
  Advance(2);
  EXPECT_EQ(p.writes.back(), 10);
  EXPECT_EQ(p.reads, 1);
}

TEST_F(TweeningTest, TheStepPartAfterTheDelayMovesTheValue) {
  Probe p;
  TweenOptions o;
  o.ease = Ease::Linear;
  o.delay = 0.125f;
  FloatTo(p, 1, 1, o);
  Advance();
  ASSERT_EQ(p.writes.size(), 1u);
  // The step is 0.25 and the delay takes 0.125 of it; the other 0.125 counts as motion. Dropping
  // it would make every delayed animation late by part of a step.
  EXPECT_EQ(p.writes[0], 0.125f);
}

TEST_F(TweeningTest, WithoutDelayTheStartIsReadAtTheFirstUpdate) {
  Probe p;
  p.value = 1;
  TweenOptions o;
  o.ease = Ease::Linear;
  FloatTo(p, 3, 1, o);
  p.value = 2;
  Advance();
  // The start is 2, so a quarter of the way to 3 is 2.25. A start taken when the animation was
  // made would give 1 + 2 * 0.25 = 1.5.
  EXPECT_EQ(p.writes[0], 2.25f);
}

TEST_F(TweeningTest, ZeroDurationWritesTheEndAndCompletesAtTheNextUpdate) {
  Probe p;
  int done = 0;
  TweenOptions o;
  o.onCompleteFunction = [&] { ++done; };
  FloatTo(p, 4, 0, o);
  // Even with no duration, making the animation neither writes nor calls back, so the caller holds
  // the handle before a completion can run.
  EXPECT_TRUE(p.writes.empty());
  EXPECT_EQ(done, 0);
  tweens.Advance(0, 0);  // even a paused step completes it
  EXPECT_EQ(p.writes, std::vector<float>{4});
  EXPECT_EQ(done, 1);
}

TEST_F(TweeningTest, NegativeOrNonFiniteTimesCountAsZero) {
  // Each bad value serves as both delay and duration. Counted as zero, they let the first step
  // write the end, where an infinite delay taken literally would never run out.
  for (float bad : {-1.f, NAN, INFINITY}) {
    Probe p;
    TweenOptions o;
    o.delay = bad;
    FloatTo(p, 4, bad, o);
    Advance();
    EXPECT_EQ(p.writes, std::vector<float>{4}) << bad;
  }
}

TEST_F(TweeningTest, CompletionRunsOnceAfterTheLastWrite) {
  Probe p;
  std::vector<float> seenAtCompletion;
  TweenOptions o;
  o.onCompleteFunction = [&] { seenAtCompletion.push_back(p.value); };
  FloatTo(p, 1, 0.5f, o);
  Advance(5);
  // The animation ends on the second of five steps. The single entry shows one completion, and its
  // value 1 shows that the last write came first.
  EXPECT_EQ(seenAtCompletion, std::vector<float>{1});
}

TEST_F(TweeningTest, PlainCompletionCallRunsBeforeTheFunction) {
  Probe p;
  std::vector<int> order;
  TweenOptions o;
  // The plain form is a function with a context pointer that is handed back to it, so the vector
  // must outlive the animation.
  o.onComplete = {[](void* c) { static_cast<std::vector<int>*>(c)->push_back(1); }, &order};
  o.onCompleteFunction = [&] { order.push_back(2); };
  FloatTo(p, 1, 0, o);
  Advance();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(TweeningTest, KillStopsWritingWithoutCompleting) {
  Probe p;
  int done = 0;
  TweenOptions o;
  o.onCompleteFunction = [&] { ++done; };
  TweenHandle h = FloatTo(p, 1, 1, o);
  Advance();
  EXPECT_TRUE(tweens.IsRunning(h));
  EXPECT_TRUE(tweens.Kill(h));
  // Eight steps are twice the duration, so an animation still alive would have written and
  // completed by now.
  Advance(8);
  EXPECT_EQ(p.writes.size(), 1u);
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(tweens.IsRunning(h));
  EXPECT_FALSE(tweens.Kill(h));
}

TEST_F(TweeningTest, KillingAFinishedAnimationLeavesTheSlotsNewAnimationAlone) {
  Probe a, b;
  TweenHandle first = FloatTo(a, 1, 0);
  Advance();
  TweenHandle second = FloatTo(b, 1, 1);  // reuses the first one's record
  // Both handles have the same index, so the index alone cannot tell them apart. The stale one
  // must still be refused, or killing it would stop the new animation.
  EXPECT_EQ(second.index, first.index);
  EXPECT_FALSE(tweens.Kill(first));
  EXPECT_TRUE(tweens.IsRunning(second));
  EXPECT_FALSE(tweens.Kill(TweenHandle{}));
}

TEST_F(TweeningTest, ClocksFollowScaledOrRealTime) {
  Probe scaled, real, byDefault;
  TweenOptions o;
  o.ease = Ease::Linear;
  o.clock = TweenClock::Scaled;
  FloatTo(scaled, 1, 1, o);
  o.clock = TweenClock::Real;
  FloatTo(real, 1, 1, o);
  o.clock = TweenClock::Default;
  FloatTo(byDefault, 1, 1, o);
  // The first argument is scaled time and the second real time; they differ so that each value
  // shows which clock moved it.
  tweens.Advance(0.125f, 0.5f);
  EXPECT_EQ(scaled.value, 0.125f);
  EXPECT_EQ(real.value, 0.5f);
  EXPECT_EQ(byDefault.value, 0.125f);

  tweens.SetDefaultClock(TweenClock::Real);
  Probe later;
  FloatTo(later, 1, 1, o);
  tweens.Advance(0.125f, 0.5f);
  EXPECT_EQ(later.value, 0.5f);
  // Two scaled steps make 0.25. Had the new default reached this running animation, it would stand
  // at 0.125 + 0.5 = 0.625.
  EXPECT_EQ(byDefault.value, 0.25f) << "the clock is fixed when the animation is made";
}

TEST_F(TweeningTest, VectorsAndColoursMoveEveryComponent) {
  VecProbe v;
  v.value = {0, 10, -4};
  TweenOptions o;
  o.ease = Ease::Linear;
  tweens.To<&ReadVec, &WriteVec>(&v, Vec3{4, 0, 4}, 1, o);
  Advance(2);
  EXPECT_EQ(v.value, (Vec3{2, 5, 0}));

  Color c{0, 0, 0, 0};
  // This form takes closures instead of an object's address; they refer to c, which must live as
  // long as the animation.
  tweens.To<Color>([&] { return c; }, [&](Color x) { c = x; }, Color{1, 0.5f, 0.25f, 1}, 1, o);
  Advance(4);
  EXPECT_EQ(c, (Color{1, 0.5f, 0.25f, 1}));

  Vec2 v2{1, 1};
  Vec4 v4{};
  tweens.To<Vec2>([&] { return v2; }, [&](Vec2 x) { v2 = x; }, Vec2{3, -1}, 1, o);
  tweens.To<Vec4>([&] { return v4; }, [&](Vec4 x) { v4 = x; }, Vec4{4, 8, 12, 16}, 1, o);
  Advance(2);
  EXPECT_EQ(v2, (Vec2{2, 0}));
  EXPECT_EQ(v4, (Vec4{2, 4, 6, 8}));
}

TEST_F(TweeningTest, LoopsPlayBackAndForthThenCompleteOnce) {
  Probe p;
  p.value = 1;
  int done = 0;
  TweenOptions o;
  o.ease = Ease::Linear;
  // Each loop lasts the full 0.5 s, two steps here, and every second one runs backwards: 1 to 2, 2
  // to 1, and again. Four loops take eight steps and end at the start value, not the end value.
  o.loops = 4;
  o.onCompleteFunction = [&] { ++done; };
  FloatTo(p, 2, 0.5f, o);
  Advance(2);
  EXPECT_EQ(p.value, 2);
  Advance();
  EXPECT_EQ(p.value, 1.5f);
  Advance();
  EXPECT_EQ(p.value, 1);
  Advance(3);
  EXPECT_EQ(done, 0);
  Advance();
  EXPECT_EQ(p.value, 1);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(p.writes.size(), 8u);
}

TEST_F(TweeningTest, CompletionMayKillOrRestartItsOwnAnimation) {
  Probe p;
  TweenHandle h;
  int completions = 0;
  TweenOptions o;
  o.ease = Ease::Linear;
  o.onCompleteFunction = [&] {
    ++completions;
    EXPECT_FALSE(tweens.Kill(h));  // already finished
    // The probe already holds the end value, so the chain runs to 1, 2 and 3, one pass each. The
    // limit on completions ends it.
    if (completions < 3) h = FloatTo(p, p.value + 1, 0, o);
  };
  h = FloatTo(p, 1, 0, o);
  Advance();
  // The animation started inside the pass first moves on the next pass.
  EXPECT_EQ(p.writes, std::vector<float>{1});
  Advance();
  Advance();
  EXPECT_EQ(p.writes, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(completions, 3);
  EXPECT_EQ(tweens.RunningCount(), 0u);
}

TEST_F(TweeningTest, CompletionMayKillAnotherAnimationOfThePass) {
  Probe a, b;
  TweenHandle hb;
  TweenOptions o;
  o.onCompleteFunction = [&] { tweens.Kill(hb); };
  FloatTo(a, 1, 0, o);
  // Made second, so its turn in the pass comes after the completion that kills it. It must be
  // skipped there without a single write.
  hb = FloatTo(b, 1, 1);
  Advance();
  EXPECT_TRUE(b.writes.empty());
  EXPECT_EQ(tweens.RunningCount(), 0u);
}

TEST_F(TweeningTest, SetterMayKillItsOwnAnimation) {
  float value = 0;
  TweenHandle h;
  int writes = 0;
  h = tweens.To<float>([&] { return value; },
                       [&, guard = std::vector<int>(64)](float v) {
                         value = v;
                         ++writes;
                         // The handle names the animation whose setter is running, so its record
                         // ends while its closure is still on the call stack.
                         tweens.Kill(h);
                         // start another closure animation while this closure still runs
                         tweens.To<float>([] { return 0.f; }, [](float) {}, 1, 1);
                         // The vector belongs to the running closure. Its size is read after the
                         // kill and the new start to show that neither destroyed or replaced the
                         // closure during the call.
                         EXPECT_EQ(guard.size(), 64u);
                       },
                       1, 1);
  Advance(3);
  EXPECT_EQ(writes, 1);
}

TEST_F(TweeningTest, AnimationsAdvanceInTheOrderTheyWereMade) {
  std::vector<int> order;
  Probe p[3];
  TweenOptions o;
  o.onComplete = {[](void* c) { static_cast<std::vector<int>*>(c)->push_back(0); }, &order};
  TweenHandle h0 = FloatTo(p[0], 1, 0, o);
  o.onCompleteFunction = [&] { order.push_back(1); };
  // Cleared so that the next two animations log only through their own functions. The killed first
  // one would have logged 0.
  o.onComplete = {};
  FloatTo(p[1], 1, 0, o);
  tweens.Kill(h0);
  o.onCompleteFunction = [&] { order.push_back(2); };
  FloatTo(p[2], 1, 0, o);  // takes the killed record, yet runs last
  Advance();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// Ended animations leave gaps that are swept away once they are many; the sweep must keep the
// creation order and every handle naming its own animation.
TEST_F(TweeningTest, HandlesAndOrderSurviveTheSweepOfEndedAnimations) {
  struct Logged {
    int id;
    std::vector<int>* log;
    float value = 0;
  };
  constexpr int kCount = 12;
  std::vector<int> log;
  std::vector<Logged> values;
  // The vector is filled before an animation takes an element's address, since growing it later
  // could move the elements and leave those pointers dangling.
  for (int i = 0; i < 2 * kCount; ++i) values.push_back({i, &log});
  const auto start = [&](int i) {
    return tweens.To<[](Logged& l) { return l.value; },
                     [](Logged& l, float v) {
                       l.value = v;
                       l.log->push_back(l.id);
                     }>(&values[i], 1.f, 100.f);
  };
  std::vector<TweenHandle> handles;
  for (int i = 0; i < kCount; ++i) handles.push_back(start(i));
  Advance();
  // Most of them end, and new ones start after them, reusing their handles' records.
  for (int i = 0; i < kCount; ++i) {
    // Spares 1, 5 and 9 and ends the other nine of twelve. With a duration of 100 s, none ends by
    // itself during the test.
    if (i % 4 != 1) {
      EXPECT_TRUE(tweens.Kill(handles[i]));
    }
  }
  // Starts 12, 15, 18 and 21, whose handles land at positions 12 to 15 of the list, so position
  // and value number differ from here on.
  for (int i = kCount; i < 2 * kCount; i += 3) handles.push_back(start(i));
  log.clear();
  Advance();
  EXPECT_EQ(log, (std::vector<int>{1, 5, 9, 12, 15, 18, 21}));
  // Each handle still names its own animation after the sweep.
  EXPECT_TRUE(tweens.Kill(handles[kCount + 1]));  // the one of value 15
  EXPECT_FALSE(tweens.Kill(handles[0]));
  EXPECT_TRUE(tweens.IsRunning(handles[5]));
  log.clear();
  Advance();
  EXPECT_EQ(log, (std::vector<int>{1, 5, 9, 12, 18, 21}));
  EXPECT_EQ(tweens.RunningCount(), 6u);
}

TEST_F(TweeningTest, MixedCurvesAndClocksEachFollowTheirOwnInCreationOrder) {
  struct Case {
    Ease ease;
    TweenClock clock;
  };
  // Curves and clocks are interleaved on purpose: updating animations grouped by either one would
  // change the order in the log.
  const Case cases[] = {{Ease::OutCubic, TweenClock::Scaled}, {Ease::OutCubic, TweenClock::Scaled},
                        {Ease::InSine, TweenClock::Scaled},   {Ease::OutCubic, TweenClock::Real},
                        {Ease::InSine, TweenClock::Real},     {Ease::Linear, TweenClock::Scaled}};
  constexpr int kCount = sizeof(cases) / sizeof(cases[0]);
  struct Logged {
    int id;
    std::vector<int>* log;
    float value = 0;
  };
  std::vector<int> log;
  std::vector<Logged> values;
  for (int i = 0; i < kCount; ++i) values.push_back({i, &log});
  for (int i = 0; i < kCount; ++i) {
    TweenOptions o;
    o.ease = cases[i].ease;
    o.clock = cases[i].clock;
    tweens.To<[](Logged& l) { return l.value; },
              [](Logged& l, float v) {
                l.value = v;
                l.log->push_back(l.id);
              }>(&values[i], 1.f, 8 * kStep, o);
  }
  for (int step = 1; step <= 3; ++step) {
    log.clear();
    tweens.Advance(kStep, 2 * kStep);
    std::vector<int> expected(kCount);
    for (int i = 0; i < kCount; ++i) expected[i] = i;
    EXPECT_EQ(log, expected) << "step " << step;
    for (int i = 0; i < kCount; ++i) {
      // The duration is 8 * kStep. A scaled step covers 1/8 of it and a real step 2/8, so at step
      // 3 the real ones are at 6/8 and none has ended.
      const float t = step * (cases[i].clock == TweenClock::Real ? 2 : 1) / 8.f;
      EXPECT_FLOAT_EQ(values[i].value, EaseValue(cases[i].ease, t)) << "animation " << i;
    }
  }
}

}  // namespace
}  // namespace procession
