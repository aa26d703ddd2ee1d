// The contract the tween members share, checked once over every animating member. Each case
// restates from the member's documentation what it carries; the tests observe the property the
// member writes in the scene, never the member's own bookkeeping.
#include "tween/tween_component.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/canvas/outline.h"
#include "platform/canvas/postprocess.h"
#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"
#include "platform/canvas/vcam.h"
#include "tween/tween_alpha.h"
#include "tween/tween_audio_pitch.h"
#include "tween/tween_audio_volume.h"
#include "tween/tween_color.h"
#include "tween/tween_mpb.h"
#include "tween/tween_outline_width.h"
#include "tween/tween_position.h"
#include "tween/tween_post_process_volume_weight.h"
#include "tween/tween_rotation.h"
#include "tween/tween_scale.h"
#include "tween/tween_vcam_noise.h"

namespace procession {
namespace {

// Which options of the contract a member carries.
struct Options {
  // A flag says that the member has the option at all, not that it is switched on. CarriedOptions
  // reads the same set off the type, and CarriesExactlyItsOwnOptions compares the two.
  bool activeWhenIn = false, destroyWhenOut = false, disactiveWhenOut = false, triggerOutWhenInComplete = false,
       delays = false, ignoreTimeScale = false, externalTimes = false, timeProperties = false, switchOperation = false;
};

// What a freshly constructed member must hold, typed by its own Value so that one test body
// compares floats, vectors and colours. Defaults that the members share, such as the OutCubic
// easing, are checked directly in the test.
template <class M>
struct Defaults {
  typename M::Value valueIn, valueOut;
  float timeIn, timeOut;
  bool startState;
};

// ---------------------------------------------------------------------------------------------
// The cases: the member, its target, two values to animate between, and what its documentation
// says about options, defaults, the start-state step and the completion steps. Every case starts
// from what most members carry and states only how its member departs from it.

struct CommonCase {
  // Stays empty for members that write the object itself. A case hides these statics with its own;
  // nothing is virtual, the choice falls when a test names C::AddTarget or C::Configure.
  static void AddTarget(SceneObject&) {}
  static void Configure(auto&) {}
  static constexpr float kTolerance = 1e-6f;
  static constexpr Options kOptions{.activeWhenIn = true,
                                    .destroyWhenOut = true,
                                    .disactiveWhenOut = true,
                                    .delays = true,
                                    .ignoreTimeScale = true,
                                    .externalTimes = true,
                                    .timeProperties = true};
  // kAtCreation: the start state is applied when the member is created, not on its first frame.
  // kGuard: a write of State before the first frame, even of the current side, keeps the
  // first-frame step from running. With kAtCreation there is no such step, so kGuard then decides
  // nothing.
  static constexpr bool kAtCreation = false, kGuard = true;
  // The completion steps in order, with "event" as the divider: a listener already sees the effect
  // of a step before it and not yet that of a step after it. CompletionStepsRunInTheMembersOrder
  // compares the text exactly, and other tests look at how it starts or ends, so spelling and
  // order matter.
  static constexpr const char* kInSteps = "state,event";
  static constexpr const char* kOutSteps = "state,event,destroy,deactivate";
};

// `base` with some options switched.
constexpr Options With(Options base, auto change) {
  // `base` is a copy, so CommonCase::kOptions keeps its values for the other cases.
  change(base);
  return base;
}

// Raises its Out event after release and deactivation, which keeps it out of
// TweenReleaseAfterOutEvent. It also has no guard: the first-frame step overwrites an earlier In.
struct AlphaCase : CommonCase {
  using Member = TweenAlpha;
  static constexpr const char* kName = "TweenAlpha";
  static void AddTarget(SceneObject& o) { o.AddComponent<CanvasGroup>(); }
  static float Observe(SceneObject& o) { return o.GetComponent<CanvasGroup>()->Opacity(); }
  static float In() { return 0.75f; }
  static float Out() { return 0.25f; }
  static constexpr Options kOptions = With(CommonCase::kOptions, [](Options& o) {
    o.triggerOutWhenInComplete = o.switchOperation = true;
    o.externalTimes = o.timeProperties = false;
  });
  static constexpr Defaults<Member> kDefaults{
      .valueIn = 1, .valueOut = 0, .timeIn = 1, .timeOut = 1, .startState = true};
  static constexpr bool kGuard = false;
  static constexpr const char* kInSteps = "state,event,chain";
  static constexpr const char* kOutSteps = "state,destroy,deactivate,event";
};

// Shares the late Out event and the missing guard with TweenAlpha, but cannot chain an Out after
// In, so the In steps stay the common ones.
struct ColorCase : CommonCase {
  using Member = TweenColor;
  static constexpr const char* kName = "TweenColor";
  static void AddTarget(SceneObject& o) { o.AddComponent<TextLabel>(); }
  static Color Observe(SceneObject& o) { return o.GetComponent<TextLabel>()->Color(); }
  static Color In() { return {1, 0.5f, 0.25f, 1}; }
  static Color Out() { return {0.2f, 0.4f, 0.6f, 0.8f}; }
  static constexpr Options kOptions = With(CommonCase::kOptions, [](Options& o) {
    o.switchOperation = true;
    o.externalTimes = o.timeProperties = false;
  });
  static constexpr Defaults<Member> kDefaults{
      .valueIn = {1, 1, 1, 1}, .valueOut = {0.5f, 0.5f, 0.5f, 1}, .timeIn = 1, .timeOut = 1, .startState = true};
  static constexpr bool kGuard = false;
  static constexpr const char* kOutSteps = "state,destroy,deactivate,event";
};

struct PositionCase : CommonCase {
  using Member = TweenPosition;
  static constexpr const char* kName = "TweenPosition";
  static Vec3 Observe(SceneObject& o) { return o.LocalPosition(); }
  static Vec3 In() { return {10, -20, 30}; }
  static Vec3 Out() { return {-2, 4, 6}; }
  static constexpr float kTolerance = 1e-5f;
  static constexpr Defaults<Member> kDefaults{
      .valueIn = {0, 0, 0}, .valueOut = {0, 0, 0}, .timeIn = 0, .timeOut = 0, .startState = false};
};

// Records no state on completion, so a side forced away during the animation stays away. Both
// angles turn about z alone and lie well inside one turn, so the Euler angles read back can be
// compared with a plain interpolation.
struct RotationCase : CommonCase {
  using Member = TweenRotation;
  static constexpr const char* kName = "TweenRotation";
  static Vec3 Observe(SceneObject& o) { return o.LocalEulerAngles(); }
  static Vec3 In() { return {0, 0, 90}; }
  static Vec3 Out() { return {0, 0, 30}; }
  static constexpr float kTolerance = 2e-3f;
  static constexpr Options kOptions = With(CommonCase::kOptions, [](Options& o) {
    o.activeWhenIn = o.destroyWhenOut = o.disactiveWhenOut = o.timeProperties = false;
  });
  static constexpr Defaults<Member> kDefaults{
      .valueIn = {0, 0, 0}, .valueOut = {0, 0, 0}, .timeIn = 0, .timeOut = 0, .startState = true};
  static constexpr bool kGuard = false;
  static constexpr const char* kInSteps = "event";
  static constexpr const char* kOutSteps = "event";
};

// The one case that applies its start state at creation. Like TweenRotation it records no state on
// completion, but its In can chain into an Out after the event.
struct ScaleCase : CommonCase {
  using Member = TweenScale;
  static constexpr const char* kName = "TweenScale";
  static void Configure(Member& m) { m.z = true; }  // so the whole raw value is observable
  static Vec3 Observe(SceneObject& o) { return o.LocalScale(); }
  static Vec3 In() { return {1, 2, 3}; }
  static Vec3 Out() { return {0.5f, 0.25f, 0.125f}; }
  static constexpr Options kOptions = With(CommonCase::kOptions, [](Options& o) {
    o.triggerOutWhenInComplete = true;
    o.activeWhenIn = o.destroyWhenOut = o.disactiveWhenOut = o.externalTimes = o.timeProperties = false;
  });
  static constexpr Defaults<Member> kDefaults{
      .valueIn = {1, 1, 0}, .valueOut = {0, 0, 0}, .timeIn = 0, .timeOut = 0, .startState = false};
  static constexpr bool kAtCreation = true;
  static constexpr bool kGuard = false;
  static constexpr const char* kInSteps = "event,chain";
  static constexpr const char* kOutSteps = "event";
};

struct AudioVolumeCase : CommonCase {
  using Member = TweenAudioVolume;
  static constexpr const char* kName = "TweenAudioVolume";
  static void AddTarget(SceneObject& o) { o.AddComponent<AudioSource>(); }
  static float Observe(SceneObject& o) { return o.GetComponent<AudioSource>()->Volume(); }
  static float In() { return 0.75f; }  // a source's volume lies in [0, 1]
  static float Out() { return 0.25f; }
  static constexpr Defaults<Member> kDefaults{
      .valueIn = 2, .valueOut = 1, .timeIn = 0, .timeOut = 0, .startState = false};
};

struct AudioPitchCase : CommonCase {
  using Member = TweenAudioPitch;
  static constexpr const char* kName = "TweenAudioPitch";
  static void AddTarget(SceneObject& o) { o.AddComponent<AudioSource>(); }
  static float Observe(SceneObject& o) { return o.GetComponent<AudioSource>()->Pitch(); }
  static float In() { return 1.5f; }
  static float Out() { return 0.5f; }
  static constexpr Defaults<Member> kDefaults{
      .valueIn = 2, .valueOut = 1, .timeIn = 0, .timeOut = 0, .startState = false};
};

struct PostProcessCase : CommonCase {
  using Member = TweenPostProcessVolumeWeight;
  static constexpr const char* kName = "TweenPostProcessVolumeWeight";
  static void AddTarget(SceneObject& o) { o.AddComponent<PostProcessVolume>(); }
  static float Observe(SceneObject& o) { return o.GetComponent<PostProcessVolume>()->Weight(); }
  static float In() { return 0.75f; }
  static float Out() { return 0.25f; }
  static constexpr Options kOptions = With(CommonCase::kOptions, [](Options& o) { o.delays = false; });
  static constexpr Defaults<Member> kDefaults{
      .valueIn = 1, .valueOut = 0, .timeIn = 1, .timeOut = 1, .startState = false};
};

struct OutlineCase : CommonCase {
  using Member = TweenOutlineWidth;
  static constexpr const char* kName = "TweenOutlineWidth";
  static void AddTarget(SceneObject& o) { o.AddComponent<OutlineEffect>(); }
  static float Observe(SceneObject& o) { return o.GetComponent<OutlineEffect>()->Width(); }
  static float In() { return 3; }
  static float Out() { return 1; }
  static constexpr Options kOptions = With(CommonCase::kOptions, [](Options& o) {
    o.triggerOutWhenInComplete = true;
    o.activeWhenIn = o.destroyWhenOut = o.delays = o.ignoreTimeScale = false;
  });
  static constexpr Defaults<Member> kDefaults{
      .valueIn = 1, .valueOut = 0, .timeIn = 0, .timeOut = 0, .startState = false};
  // The chain comes before the event here, unlike in the other chaining cases: a listener of the
  // In event already finds the member on its way Out.
  static constexpr const char* kInSteps = "state,chain,event";
  static constexpr const char* kOutSteps = "state,event,destroy,deactivate";  // destroy: disables the outline
};

struct VCamNoiseCase : CommonCase {
  using Member = TweenVCamNoise;
  static constexpr const char* kName = "TweenVCamNoise";
  static void AddTarget(SceneObject& o) { o.AddComponent<VirtualCamera>().AddNoise(); }
  static Vec2 Observe(SceneObject& o) {
    // The pointer is used without a check, so AddTarget has to add the noise along with the
    // camera.
    const CameraNoise* n = o.GetComponent<VirtualCamera>()->Noise();
    return {n->AmplitudeGain(), n->FrequencyGain()};
  }
  static Vec2 In() { return {2, 3}; }
  static Vec2 Out() { return {0.5f, 1}; }
  static constexpr Defaults<Member> kDefaults{
      .valueIn = {0, 0}, .valueOut = {0, 0}, .timeIn = 0, .timeOut = 0, .startState = false};
};

struct MPBCase : CommonCase {
  using Member = TweenMPB;
  static constexpr const char* kName = "TweenMPB";
  static void AddTarget(SceneObject& o) { o.AddComponent<SpriteRenderer>(); }
  // Observe reads "_Tint" back from the renderer's property block, so the name must be the same in
  // both places. The type is Vector because the case compares four floats.
  static void Configure(Member& m) {
    m.valueType = TweenMPB::ValueType::Vector;
    m.valueName = "_Tint";
  }
  static Vec4 Observe(SceneObject& o) {
    const Color c = o.GetComponent<SpriteRenderer>()->PropertyBlock().GetColor("_Tint");
    return {c.r, c.g, c.b, c.a};
  }
  static Vec4 In() { return {1, 0.5f, 0.25f, 1}; }
  static Vec4 Out() { return {0, 0.125f, 0, 0.5f}; }
  static constexpr Options kOptions = With(CommonCase::kOptions, [](Options& o) { o.triggerOutWhenInComplete = true; });
  static constexpr Defaults<Member> kDefaults{
      .valueIn = {0, 0, 0, 0}, .valueOut = {0, 0, 0, 0}, .timeIn = 0, .timeOut = 0, .startState = false};
  static constexpr const char* kInSteps = "state,event,chain";
};

// ---------------------------------------------------------------------------------------------

// Compile-time views of what a member carries, read from its public surface.
// clang-format off
template <class M>
constexpr Options CarriedOptions() {
  // A requires-expression turns a missing field or method into false instead of a compile error.
  // Delays and external times count as carried only if both the In and the Out field exist.
  return {
      .activeWhenIn = requires(M m) { m.activeWhenIn; },
      .destroyWhenOut = requires(M m) { m.destroyWhenOut; },
      .disactiveWhenOut = requires(M m) { m.disactiveWhenOut; },
      .triggerOutWhenInComplete = requires(M m) { m.triggerOutWhenInComplete; },
      .delays = requires(M m) { m.delayIn; m.delayOut; },
      .ignoreTimeScale = requires(M m) { m.ignoreTimeScale; },
      .externalTimes = requires(M m) { m.externalTimeIn; m.externalTimeOut; },
      .timeProperties = requires(M m) { m.TimeIn(); m.SetTimeOut(1.f); },
      .switchOperation = requires(M m) { m.Switch(); },
  };
}
// clang-format on

template <class C>
class TweenContract : public ::testing::Test {
 protected:
  using M = typename C::Member;
  using V = typename M::Value;
  static constexpr float kDt = 0.125f;  // eight steps to a one-second animation, exact in binary

  // A member with the case's values, one-second linear animations and the given start state.
  // Settled: its first frame has run.
  M& Make(bool startState = false, bool settle = true) {
    // Each call creates another object and points `object` at it. Earlier ones stay in the engine
    // and keep running: ExpectSeen looks at the latest, while `events` collects from them all.
    object = &engine.CreateObject("tweened");
    C::AddTarget(*object);
    M* m;
    {
      // Fields set inside the scope are in place before the member's creation step. TweenScale
      // depends on that: it applies startState at creation, and the start-state test finds it
      // applied as soon as Make returns.
      Engine::BuildScope scope(engine);
      m = &object->AddComponent<M>();
      m->valueIn = C::In();
      m->valueOut = C::Out();
      m->timeIn = m->timeOut = 1;
      m->easeIn = m->easeOut = Ease::Linear;
      m->startState = startState;
      C::Configure(*m);
    }
    m->onInComplete.AddListener([this] { events.push_back("in"); });
    m->onOutComplete.AddListener([this] { events.push_back("out"); });
    // Takes the first frame out of the way. Without it, the start-state step of a member that has
    // no guard would overwrite the side a test sets first.
    if (settle) Step();
    return *m;
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Step(kDt);
  }
  // TweenValue turns a value into plain floats and back, so one interpolation serves all value
  // types. k is raw progress, which fits because Make sets linear easing: after five of eight
  // steps k is 5/8.
  static V Lerp(V a, V b, float k) {
    float fa[4], fb[4], out[4];
    TweenValue<V>::Store(a, fa);
    TweenValue<V>::Store(b, fb);
    for (int i = 0; i < 4; ++i) out[i] = fa[i] + (fb[i] - fa[i]) * k;
    return TweenValue<V>::Load(out);
  }
  // Reads the scene through Observe, not the member, and compares as many floats as the type has.
  // `where` names the moment in the failure message.
  void ExpectSeen(V expected, const char* where) {
    float fa[4], fe[4];
    TweenValue<V>::Store(C::Observe(*object), fa);
    TweenValue<V>::Store(expected, fe);
    for (int i = 0; i < TweenValue<V>::kSize; ++i)
      EXPECT_NEAR(fa[i], fe[i], C::kTolerance) << where << " [" << i << "]";
  }

  Engine engine;
  SceneObject* object = nullptr;
  std::vector<std::string> events;
};

using Cases = ::testing::Types<AlphaCase, ColorCase, PositionCase, RotationCase, ScaleCase, AudioVolumeCase,
                               AudioPitchCase, PostProcessCase, OutlineCase, VCamNoiseCase, MPBCase>;
class CaseNames {
 public:
  // GoogleTest passes the index of the type, which is not needed: the case's own name makes the
  // test name readable.
  template <class C>
  static std::string GetName(int) {
    return C::kName;
  }
};
TYPED_TEST_SUITE(TweenContract, Cases, CaseNames);

// The cases whose member carries what `Keep` asks for: a test of an option runs only for members
// that have it.
template <class T, class List>
struct Prepend;
// Unpacks the list by partial specialization and packs it again with T in front.
template <class T, class... Ts>
struct Prepend<T, ::testing::Types<Ts...>> {
  using type = ::testing::Types<T, Ts...>;
};
// Chosen when no type is left, since the specialization below matches one or more. It ends the
// recursion with an empty list.
template <template <class> class Keep, class... Ts>
struct Filter {
  using type = ::testing::Types<>;
};
// Filters the tail first and then puts T in front if Keep accepts it, so the order is preserved.
// For AlphaCase, ColorCase and the chaining option, the tail gives an empty list and the result is
// Types<AlphaCase>.
template <template <class> class Keep, class T, class... Ts>
struct Filter<Keep, T, Ts...> {
  using rest = typename Filter<Keep, Ts...>::type;
  using type = std::conditional_t<Keep<T>::value, typename Prepend<T, rest>::type, rest>;
};
// Repeats the list in `Cases`. A new case has to be added to both, or the option suites will not
// run for it.
template <template <class> class Keep>
using CasesWith = typename Filter<Keep, AlphaCase, ColorCase, PositionCase, RotationCase, ScaleCase, AudioVolumeCase,
                                  AudioPitchCase, PostProcessCase, OutlineCase, VCamNoiseCase, MPBCase>::type;

// The option is a pointer to a field of Options, given as a template argument. The nested Test has
// the shape Filter wants for Keep: one type parameter and a static value.
template <bool Options::*kOption>
struct Carries {
  template <class C>
  using Test = std::bool_constant<C::kOptions.*kOption>;
};
// Members whose completed Out releases or deactivates after raising its event.
template <class C>
using ReleasesAfterTheOutEvent =
    std::bool_constant<C::kOptions.disactiveWhenOut &&
                       std::string_view(C::kOutSteps).ends_with("event,destroy,deactivate")>;

// Declares an empty fixture on top of TweenContract and registers it for the kept cases. The
// preprocessor splits arguments at commas, so a Keep with a bare comma in its template arguments
// would not fit.
#define PROCESSION_OPTION_SUITE(Suite, Keep) \
  template <class C>                         \
  class Suite : public TweenContract<C> {};  \
  TYPED_TEST_SUITE(Suite, CasesWith<Keep>, CaseNames)

PROCESSION_OPTION_SUITE(TweenExternalTimes, Carries<&Options::externalTimes>::Test);
PROCESSION_OPTION_SUITE(TweenTimeProperties, Carries<&Options::timeProperties>::Test);
PROCESSION_OPTION_SUITE(TweenDelays, Carries<&Options::delays>::Test);
PROCESSION_OPTION_SUITE(TweenIgnoreTimeScale, Carries<&Options::ignoreTimeScale>::Test);
PROCESSION_OPTION_SUITE(TweenActiveWhenIn, Carries<&Options::activeWhenIn>::Test);
// Runs for TweenAlpha and TweenColor.
PROCESSION_OPTION_SUITE(TweenSwitch, Carries<&Options::switchOperation>::Test);
// Runs for TweenAlpha, TweenScale, TweenOutlineWidth and TweenMPB.
PROCESSION_OPTION_SUITE(TweenTriggerOut, Carries<&Options::triggerOutWhenInComplete>::Test);
PROCESSION_OPTION_SUITE(TweenDestroyWhenOut, Carries<&Options::destroyWhenOut>::Test);
// Leaves out TweenAlpha and TweenColor, whose event comes last, and TweenRotation and TweenScale,
// which have nothing to release.
PROCESSION_OPTION_SUITE(TweenReleaseAfterOutEvent, ReleasesAfterTheOutEvent);

TYPED_TEST(TweenContract, CarriesExactlyItsOwnOptions) {
  using M = typename TypeParam::Member;
  constexpr Options carried = CarriedOptions<M>();
  // Compared flag by flag, so a failure names the option; one too many fails just like one
  // missing.
  constexpr Options expected = TypeParam::kOptions;
  EXPECT_EQ(carried.activeWhenIn, expected.activeWhenIn);
  EXPECT_EQ(carried.destroyWhenOut, expected.destroyWhenOut);
  EXPECT_EQ(carried.disactiveWhenOut, expected.disactiveWhenOut);
  EXPECT_EQ(carried.triggerOutWhenInComplete, expected.triggerOutWhenInComplete);
  EXPECT_EQ(carried.delays, expected.delays);
  EXPECT_EQ(carried.ignoreTimeScale, expected.ignoreTimeScale);
  EXPECT_EQ(carried.externalTimes, expected.externalTimes);
  EXPECT_EQ(carried.timeProperties, expected.timeProperties);
  EXPECT_EQ(carried.switchOperation, expected.switchOperation);
}

TYPED_TEST(TweenContract, DefaultsAreTheMembersOwn) {
  using M = typename TypeParam::Member;
  // Built without an engine or an object, so what is read here comes from construction alone.
  M m;
  const auto& d = TypeParam::kDefaults;
  EXPECT_EQ(m.valueIn, d.valueIn);
  EXPECT_EQ(m.valueOut, d.valueOut);
  EXPECT_EQ(m.timeIn, d.timeIn);
  EXPECT_EQ(m.timeOut, d.timeOut);
  EXPECT_EQ(m.startState, d.startState);
  EXPECT_EQ(m.easeIn, Ease::OutCubic);
  EXPECT_EQ(m.easeOut, Ease::OutCubic);
  EXPECT_FALSE(m.state);
  // For a member without the field the condition is false at compile time and the block is not
  // instantiated, so the test still compiles.
  if constexpr (requires { m.delayIn; }) {
    EXPECT_EQ(m.delayIn, 0);
    EXPECT_EQ(m.delayOut, 0);
  }
  if constexpr (requires { m.ignoreTimeScale; }) {
    EXPECT_TRUE(m.ignoreTimeScale);
  }
  if constexpr (requires { m.activeWhenIn; }) {
    EXPECT_FALSE(m.activeWhenIn);
  }
  if constexpr (requires { m.triggerOutWhenInComplete; }) {
    EXPECT_FALSE(m.triggerOutWhenInComplete);
  }
}

TYPED_TEST(TweenContract, WritingTheCurrentStateChangesNothing) {
  auto& m = this->Make(false);
  const auto mid = this->Lerp(TypeParam::Out(), TypeParam::In(), 0.5f);
  m.SetValue(mid);
  m.SetState(false);
  // Ten steps are more than a whole one-second animation, so a pull towards either end would show.
  this->Step(10);
  this->ExpectSeen(mid, "no animation pulls the value back");
  EXPECT_TRUE(this->events.empty());
}

TYPED_TEST(TweenContract, InWhileInDoesNothingEvenWhileAnimating) {
  auto& m = this->Make(false);
  m.In();
  this->ExpectSeen(TypeParam::Out(), "In starts from the Out value");
  this->Step(4);
  m.In();
  this->Step(1);
  // Four steps and one more of the same animation make 5/8. A restart from Out would show 1/8.
  this->ExpectSeen(this->Lerp(TypeParam::Out(), TypeParam::In(), 5 / 8.f), "not restarted");
  // Jumps to the In value without touching the running animation, whose next write covers the jump
  // again at 6/8.
  m.ForceSetState(true);
  m.In();
  this->Step(1);
  this->ExpectSeen(this->Lerp(TypeParam::Out(), TypeParam::In(), 6 / 8.f), "still the first animation");
  this->Step(2);
  this->ExpectSeen(TypeParam::In(), "end");
  EXPECT_EQ(this->events, (std::vector<std::string>{"in"}));
  EXPECT_TRUE(m.State());
}

TYPED_TEST(TweenContract, OutDuringInJumpsToInAndPlaysTheWholeOut) {
  auto& m = this->Make(false);
  m.In();
  this->Step(4);
  // Out first writes the In value and then animates, so it has the full distance to go.
  // SetState(false), tested next, starts from wherever the value is.
  m.Out();
  this->ExpectSeen(TypeParam::In(), "jumped to the In value");
  EXPECT_FALSE(m.State());
  this->Step(2);
  this->ExpectSeen(this->Lerp(TypeParam::In(), TypeParam::Out(), 2 / 8.f), "Out from In");
  this->Step(6);
  this->ExpectSeen(TypeParam::Out(), "end");
  EXPECT_EQ(this->events, (std::vector<std::string>{"out"})) << "the dropped In raises nothing";
}

TYPED_TEST(TweenContract, StateWriteDuringInAnimatesFromTheCurrentValue) {
  auto& m = this->Make(false);
  m.In();
  this->Step(4);
  const auto mid = this->Lerp(TypeParam::Out(), TypeParam::In(), 0.5f);
  m.SetState(false);
  this->ExpectSeen(mid, "no jump");
  this->Step(4);
  // The new animation takes a full second for the remaining half. After four of its eight steps
  // the value is a quarter of the way from Out to In.
  this->ExpectSeen(this->Lerp(mid, TypeParam::Out(), 0.5f), "from where it was");
  this->Step(4);
  this->ExpectSeen(TypeParam::Out(), "end");
  EXPECT_EQ(this->events, (std::vector<std::string>{"out"}));
}

TYPED_TEST(TweenContract, ForceSetStateJumpsWhileTheAnimationGoesOn) {
  auto& m = this->Make(false);
  m.In();
  this->Step(4);
  m.ForceSetState(false);
  EXPECT_FALSE(m.State());
  this->ExpectSeen(TypeParam::Out(), "jumped");
  // The running In still reckons from its own start and time: its fifth step gives 5/8 whatever
  // the forced value was.
  this->Step(1);
  this->ExpectSeen(this->Lerp(TypeParam::Out(), TypeParam::In(), 5 / 8.f), "the animation keeps writing");
  this->Step(3);
  this->ExpectSeen(TypeParam::In(), "and ends");
  EXPECT_EQ(this->events, (std::vector<std::string>{"in"}));
  // TweenRotation and TweenScale list no "state" step, so they keep the forced side although their
  // value has arrived at In.
  const bool recordsState = std::string(TypeParam::kInSteps).starts_with("state");
  EXPECT_EQ(m.State(), recordsState) << "completion repairs the side where the member records it";
}

TYPED_TEST(TweenContract, ForceInTwiceRestartsFromOutEachTime) {
  auto& m = this->Make(false);
  m.ForceIn();
  this->Step(4);
  m.ForceIn();
  this->ExpectSeen(TypeParam::Out(), "back at Out");
  this->Step(1);
  this->ExpectSeen(this->Lerp(TypeParam::Out(), TypeParam::In(), 1 / 8.f), "restarted");
  this->Step(7);
  this->ExpectSeen(TypeParam::In(), "end");
  // The first In was dropped after four steps and never completes, hence one event and not two.
  EXPECT_EQ(this->events, (std::vector<std::string>{"in"}));
}

TYPED_TEST(TweenContract, ZeroDurationCompletesAtTheNextUpdate) {
  auto& m = this->Make(false);
  // Even a zero duration goes through the update: In returns before the end value is written or a
  // listener is called.
  m.timeIn = 0;
  m.In();
  this->ExpectSeen(TypeParam::Out(), "nothing moves before the update");
  EXPECT_TRUE(this->events.empty());
  this->Step(1);
  this->ExpectSeen(TypeParam::In(), "end written");
  EXPECT_EQ(this->events, (std::vector<std::string>{"in"}));
}

TYPED_TEST(TweenContract, FieldsWrittenJustBeforeARestartAreTheOnesUsed) {
  auto& m = this->Make(false);
  // The ends are swapped, so an animation using the old values would run the opposite way.
  m.valueOut = TypeParam::In();
  m.valueIn = TypeParam::Out();
  m.timeIn = 0.5f;
  m.ForceSetState(false);
  m.In();
  this->ExpectSeen(TypeParam::In(), "new Out value");
  // With 0.5 s the animation has four steps and two of them are half. The old second would give
  // 2/8.
  this->Step(2);
  this->ExpectSeen(this->Lerp(TypeParam::In(), TypeParam::Out(), 0.5f), "new time");
  this->Step(2);
  this->ExpectSeen(TypeParam::Out(), "new In value");
}

TYPED_TEST(TweenContract, DestroyedMemberStopsWriting) {
  auto& m = this->Make(false);
  m.In();
  this->Step(2);
  this->engine.Destroy(*this->object);
  this->Step(1);  // removed at the end of this step
  this->Step(8);  // a write into the freed target would trip the address checker
  // The animation itself must be gone from the engine's tweening, not just have stopped writing.
  EXPECT_EQ(Tweening::For(this->engine).RunningCount(), 0u);
  EXPECT_TRUE(this->events.empty());
}

TYPED_TEST(TweenContract, LiveCopyTakesTheFieldsAndAnimatesItsOwnTarget) {
  auto& m = this->Make(false);
  m.In();
  this->Step(8);
  SceneObject& copy = this->engine.Instantiate(*this->object);
  auto* c = copy.GetComponent<typename TypeParam::Member>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->valueIn, TypeParam::In());
  EXPECT_EQ(c->timeIn, 1);
  // Lets the copy's first frame pass before it is forced to In, so that its start-state step
  // cannot undo that and Out is a real change of side.
  this->Step(1);
  c->ForceSetState(true);
  c->Out();
  this->Step(8);
  this->ExpectSeen(TypeParam::In(), "the original is left alone");
  SceneObject* original = this->object;
  // ExpectSeen observes whatever `object` points at, so it is turned to the copy for one check and
  // then back.
  this->object = &copy;
  this->ExpectSeen(TypeParam::Out(), "the copy moved");
  this->object = original;
}

TYPED_TEST(TweenContract, ListenerMayRestartTheMemberFromItsCompletion) {
  auto& m = this->Make(false);
  m.timeIn = m.timeOut = 0.25f;
  m.onInComplete.AddListener([&m] { m.Out(); });
  m.onOutComplete.AddListener([&m] { m.In(); });
  m.In();
  this->Step(8);
  // A quarter second is two steps, so eight steps hold exactly four animations. If a handover in a
  // listener lost a step, the last "out" would be missing.
  EXPECT_EQ(this->events, (std::vector<std::string>{"in", "out", "in", "out"}));
}

TYPED_TEST(TweenExternalTimes, ExternalTimeReplacesTheTimeOncePerChangeOfSide) {
  using M = typename TypeParam::Member;
  M& m = this->Make(false);
  int calls = 0;
  m.externalTimeIn = [&calls] {
    ++calls;
    return 0.5f;
  };
  // Zero is taken as a duration in its own right; it does not fall back to timeOut, which is still
  // 1.
  m.externalTimeOut = [] { return 0.f; };
  m.In();
  // Already on the In side, so this call must not ask for the time again.
  m.In();
  EXPECT_EQ(calls, 1);
  this->Step(4);
  this->ExpectSeen(TypeParam::In(), "half a second");
  EXPECT_EQ(this->events, (std::vector<std::string>{"in"}));
  m.Out();
  this->Step(1);
  this->ExpectSeen(TypeParam::Out(), "zero from the callback completes at once");
  EXPECT_EQ(this->events, (std::vector<std::string>{"in", "out"}));
}

// The callback runs in the middle of a write of State; what it does to the member must leave one
// animation, the one of the last write.
TYPED_TEST(TweenExternalTimes, ExternalTimeCallbackMayWriteTheMemberItself) {
  using M = typename TypeParam::Member;
  const bool recordsState = std::string(TypeParam::kInSteps).starts_with("state");
  {
    M& m = this->Make(false);
    int calls = 0;
    m.externalTimeIn = [&] {
      // The inner SetState(true) is again a change of side and calls back here; the counter ends
      // the recursion.
      if (calls++ == 0) {  // away and back: the inner In is the last write
        m.SetState(false);
        m.SetState(true);
      }
      return 0.5f;
    };
    m.In();
    // Twice the 0.5 s duration, so a leftover second animation would have time to raise its own
    // event.
    this->Step(8);
    this->ExpectSeen(TypeParam::In(), "away and back");
    EXPECT_EQ(this->events, (std::vector<std::string>{"in"})) << "one animation, one event";
    EXPECT_EQ(Tweening::For(this->engine).RunningCount(), 0u);
  }
  // The next block makes another member on the same fixture, and the first block's "in" would
  // still be in the list.
  this->events.clear();
  {
    M& m = this->Make(false);
    m.externalTimeIn = [&m] {
      m.ForceSetState(false);  // not a write of State: the In animation is still made
      return 0.5f;
    };
    m.SetState(true);
    this->Step(4);
    this->ExpectSeen(TypeParam::In(), "ForceSetState from the callback");
    EXPECT_EQ(this->events, (std::vector<std::string>{"in"}));
    // The callback left the side at Out. Completion turns it back to In for members that record
    // it, while TweenRotation, which does not, stays Out.
    EXPECT_EQ(m.State(), recordsState);
  }
}

TYPED_TEST(TweenTimeProperties, TimePropertiesLetTwoMembersShareOneDuration) {
  using M = typename TypeParam::Member;
  M& m = this->Make(false);
  // Created without Make, so `object` still points at the first member's object and ExpectSeen
  // reads that one. The `template` keyword is needed because the engine is reached through a
  // dependent `this`.
  auto& other = this->engine.CreateObject("other").template AddComponent<M>();
  m.externalTimeIn = [&other] { return other.TimeIn(); };
  other.SetTimeIn(0.25f);
  EXPECT_EQ(other.timeIn, 0.25f);
  m.In();
  // The other member's 0.25 s is two steps; with its own second this member would be at 2/8.
  this->Step(2);
  this->ExpectSeen(TypeParam::In(), "the other member's time");
  other.SetTimeOut(3);
  EXPECT_EQ(other.TimeOut(), 3);
}

TYPED_TEST(TweenDelays, DelayedStartReadsTheValueHeldWhenTheDelayEnds) {
  using M = typename TypeParam::Member;
  M& m = this->Make(false);
  m.delayIn = 0.25f;
  m.In();
  this->Step(1);
  this->ExpectSeen(TypeParam::Out(), "waiting");
  const auto moved = this->Lerp(TypeParam::Out(), TypeParam::In(), 0.25f);
  m.SetValue(moved);
  this->Step(1);
  this->ExpectSeen(moved, "the delay ended with this step: the animation starts here");
  // The delay of 0.25 s took two steps, and the animation then has its full second. Starting a
  // quarter of the way in, four of its eight steps bring it to 0.25 + 0.75 / 2 = 5/8.
  this->Step(4);
  this->ExpectSeen(this->Lerp(moved, TypeParam::In(), 0.5f), "halfway from there");
  this->Step(4);
  this->ExpectSeen(TypeParam::In(), "end");
  EXPECT_EQ(this->events, (std::vector<std::string>{"in"}));
}

TYPED_TEST(TweenIgnoreTimeScale, IgnoreTimeScaleChoosesTheClock) {
  using M = typename TypeParam::Member;
  M& m = this->Make(false);
  this->engine.SetTimeScale(0);
  m.In();
  // The option is on by default, so the In runs on real time although the scale is 0.
  this->Step(8);
  this->ExpectSeen(TypeParam::In(), "real time runs while the game is paused");
  m.ignoreTimeScale = false;
  m.Out();
  this->Step(8);
  this->ExpectSeen(TypeParam::In(), "scaled time stands still");
  this->engine.SetTimeScale(2);
  // Four steps of 0.125 s at scale 2 count as one second, the whole Out.
  this->Step(4);
  this->ExpectSeen(TypeParam::Out(), "and runs twice as fast at scale 2");
}

TYPED_TEST(TweenActiveWhenIn, ActiveWhenInActivatesOnEveryChangeOfSide) {
  using M = typename TypeParam::Member;
  // Starts on the In side, so that the Out below is a change of side.
  M& m = this->Make(true);
  this->object->SetActive(false);
  m.Out();
  EXPECT_FALSE(this->object->ActiveSelf()) << "off by default";
  m.activeWhenIn = true;
  m.SetState(true);
  EXPECT_TRUE(this->object->ActiveSelf());
  this->object->SetActive(false);
  m.Out();
  EXPECT_TRUE(this->object->ActiveSelf()) << "going Out activates too";
  this->Step(8);
  this->ExpectSeen(TypeParam::Out(), "the Out animation ran");
}

TYPED_TEST(TweenSwitch, SwitchGoesToTheOtherSide) {
  using M = typename TypeParam::Member;
  M& m = this->Make(false);
  m.Switch();
  this->Step(8);
  this->ExpectSeen(TypeParam::In(), "In");
  m.Switch();
  this->Step(4);
  this->ExpectSeen(this->Lerp(TypeParam::In(), TypeParam::Out(), 0.5f), "Out from In");
  EXPECT_FALSE(m.State());
}

TYPED_TEST(TweenTriggerOut, TriggerOutWhenInCompletePlaysInThenOut) {
  using M = typename TypeParam::Member;
  M& m = this->Make(false);
  m.triggerOutWhenInComplete = true;
  m.In();
  this->Step(8);
  // Just the In has completed: a chained Out needs eight steps of its own, counted from the next
  // one.
  EXPECT_EQ(this->events, (std::vector<std::string>{"in"}));
  this->ExpectSeen(TypeParam::In(), "In ended");
  this->Step(4);
  this->ExpectSeen(this->Lerp(TypeParam::In(), TypeParam::Out(), 0.5f), "Out half way");
  this->Step(4);
  EXPECT_EQ(this->events, (std::vector<std::string>{"in", "out"}));
}

TYPED_TEST(TweenDestroyWhenOut, DestroyAndDeactivateWhenOutCompletes) {
  using M = typename TypeParam::Member;
  M& m = this->Make(true);
  m.destroyWhenOut = true;
  m.disactiveWhenOut = true;
  // Turns false once the object is destroyed. After the last step `object` dangles, so the check
  // has to go through this reference.
  Ref<SceneObject> ref(this->object);
  m.Out();
  // One step short of the end, where nothing may be released or deactivated yet.
  this->Step(7);
  EXPECT_TRUE(ref && ref->ActiveSelf());
  this->Step(1);
  EXPECT_FALSE(ref) << "destroyed at the end of the frame";
  EXPECT_EQ(this->events, (std::vector<std::string>{"out"}));
}

// A listener that goes In again from the Out event has started the next side: the release and
// deactivation after the event belong to the Out it cut short and are left out.
TYPED_TEST(TweenReleaseAfterOutEvent, ListenerGoingInAgainKeepsTheMemberLive) {
  auto& m = this->Make(true);
  // TweenOutlineWidth is in this suite without having the field; the check lets the same body
  // compile for it.
  if constexpr (requires { m.destroyWhenOut; }) m.destroyWhenOut = true;
  m.disactiveWhenOut = true;
  m.onOutComplete.AddListener([&m] { m.In(); });
  Ref<SceneObject> ref(this->object);
  m.Out();
  // The eighth step completes the Out, and its listener calls In within that same completion. The
  // checks below therefore look at a member that has just begun its next side.
  this->Step(8);
  ASSERT_TRUE(ref) << "not destroyed";
  EXPECT_TRUE(ref->ActiveSelf());
  EXPECT_FALSE(ref->IsDestroyPending());
  if constexpr (requires { m.disableWhenOut; }) {
    EXPECT_TRUE(ref->template GetComponent<OutlineEffect>()->Enabled()) << "the outline stays on";
  }
  EXPECT_TRUE(m.State());
  this->Step(8);
  this->ExpectSeen(TypeParam::In(), "the new In plays to its end");
  EXPECT_EQ(this->events, (std::vector<std::string>{"out", "in"}));
}

// The completion steps, pieced together from what a listener of the side's event sees and what
// holds once the tween pass of that step is over (watched from the phase after it, before the
// frame's destruction takes effect).
TYPED_TEST(TweenContract, CompletionStepsRunInTheMembersOrder) {
  using M = typename TypeParam::Member;
  // One look at the member: its side, whether its release has happened, and whether its object is
  // inactive.
  struct Seen {
    bool state = false, released = false, inactive = false;
  };
  // A step whose effect shows in atEvent ran before the event; one that shows first in afterPass
  // ran after it. Two steps on the same side of the event cannot be told apart and are listed in a
  // fixed order.
  Seen atEvent, afterPass;
  bool completed = false;
  // Replaced by each block below, since each makes its own member. The listeners and the phase
  // handler call it by reference and so use the current one.
  std::function<Seen()> look;
  auto listen = [&](InspectorEvent& event) {
    event.AddListener([&] {
      atEvent = look();
      completed = true;
    });
  };
  this->engine.SetPhaseHandler(StepPhase::ReactiveTimers, [&] {
    // `completed` limits the second look to the step in which the event was raised; later steps
    // must not overwrite it.
    if (completed) afterPass = look();
    completed = false;
  });
  std::vector<std::string> before, after;

  // The state step: the side is forced away while the animation runs; completion repairs it.
  {
    M& m = this->Make(false);
    look = [&m] { return Seen{m.State()}; };
    listen(m.onInComplete);
    m.In();
    this->Step(4);
    // Without this the side would read In throughout, and a completion that records it could not
    // be told from one that does not.
    m.ForceSetState(false);
    this->Step(4);
    if (atEvent.state) before.push_back("state");
    if (!atEvent.state && afterPass.state) after.push_back("state");
  }
  if constexpr (TypeParam::kOptions.triggerOutWhenInComplete) {
    M& m = this->Make(false);
    m.triggerOutWhenInComplete = true;
    look = [&m] { return Seen{m.State()}; };
    listen(m.onInComplete);
    m.In();
    this->Step(8);
    // A chained Out turns the side to Out, which is the sign looked for. TweenOutlineWidth shows
    // it at the event already; the others still show In there and Out after the pass.
    if (!atEvent.state) before.push_back("chain");
    if (atEvent.state && !afterPass.state) after.push_back("chain");
  }
  // The order is put together as the steps seen before the event, the event itself, then those
  // seen after it.
  std::vector<std::string> in = before;
  in.push_back("event");
  in.insert(in.end(), after.begin(), after.end());

  before.clear();
  after.clear();
  {
    M& m = this->Make(true);
    if constexpr (TypeParam::kOptions.destroyWhenOut) m.destroyWhenOut = true;
    if constexpr (requires { m.disableWhenOut; }) m.disableWhenOut = true;
    if constexpr (TypeParam::kOptions.disactiveWhenOut) m.disactiveWhenOut = true;
    SceneObject& o = *this->object;
    look = [&m, &o] {
      bool released = o.IsDestroyPending();
      // For the outline, release means that the effect is switched off, so this replaces the
      // pending-destruction check.
      if constexpr (requires { m.disableWhenOut; }) released = !o.GetComponent<OutlineEffect>()->Enabled();
      return Seen{m.State(), released, !o.ActiveSelf()};
    };
    listen(m.onOutComplete);
    m.Out();
    this->Step(4);
    // The mirror of the In block: forced to In halfway, so a return to Out can come only from the
    // completion. If the side is In in both looks, "state" is left out, as expected of
    // TweenRotation and TweenScale.
    m.ForceSetState(true);
    this->Step(4);
    if (!atEvent.state) before.push_back("state");
    if (atEvent.released) before.push_back("destroy");
    if (atEvent.inactive) before.push_back("deactivate");
    if (atEvent.state && !afterPass.state) after.push_back("state");
    if (!atEvent.released && afterPass.released) after.push_back("destroy");
    if (!atEvent.inactive && afterPass.inactive) after.push_back("deactivate");
  }
  std::vector<std::string> out = before;
  out.push_back("event");
  out.insert(out.end(), after.begin(), after.end());

  auto join = [](const std::vector<std::string>& parts) {
    std::string s;
    for (auto& p : parts) s += (s.empty() ? "" : ",") + p;
    return s;
  };
  EXPECT_EQ(join(in), TypeParam::kInSteps);
  EXPECT_EQ(join(out), TypeParam::kOutSteps);
}

TYPED_TEST(TweenContract, StartStateStepRunsAtTheMembersMoment) {
  // Left unsettled, so the first look comes before any frame has run.
  auto& m = this->Make(true, false);
  if (TypeParam::kAtCreation) {
    EXPECT_TRUE(m.State());
    this->ExpectSeen(TypeParam::In(), "applied at creation");
  } else {
    EXPECT_FALSE(m.State());
  }
  this->Step(1);
  EXPECT_TRUE(m.State());
  this->ExpectSeen(TypeParam::In(), "applied by the first frame");
  EXPECT_TRUE(this->events.empty()) << "the step raises nothing";
}

TYPED_TEST(TweenContract, StateWrittenBeforeTheFirstFrame) {
  // A write of the current side arms the guard. (A member that applies its start state at
  // creation has already done so; nothing happens on its first frame.)
  {
    auto& m = this->Make(true, false);
    m.SetValue(TypeParam::Out());
    // Same-side for every member: TweenScale is already In from its creation, the others are still
    // Out. After the frame TweenScale is In with the Out value set by hand, a guarded member is
    // Out, and an unguarded one has been taken to In by its start state.
    m.SetState(m.State());
    this->Step(1);
    const bool firstFrameStep = !TypeParam::kAtCreation && !TypeParam::kGuard;
    EXPECT_EQ(m.State(), TypeParam::kAtCreation || firstFrameStep);
    this->ExpectSeen(firstFrameStep ? TypeParam::In() : TypeParam::Out(), "same-side write");
  }
  // ForceSetState alone never arms it.
  {
    auto& m = this->Make(true, false);
    m.ForceSetState(false);
    this->Step(1);
    // The first frame still applies the start state and brings the side to In. TweenScale did that
    // at creation, so the force is the last word and it stays Out.
    EXPECT_EQ(m.State(), !TypeParam::kAtCreation);
    this->ExpectSeen(TypeParam::kAtCreation ? TypeParam::Out() : TypeParam::In(), "ForceSetState first");
  }
  // A creator's In right after creation.
  {
    auto& m = this->Make(false, false);
    m.In();
    this->Step(1);
    // Without a guard the first-frame step writes startState, here Out, over the side that In had
    // just set. The animation is not stopped by it.
    const bool overwritten = !TypeParam::kGuard && !TypeParam::kAtCreation;
    EXPECT_EQ(m.State(), !overwritten);
    this->Step(8);
    this->ExpectSeen(TypeParam::In(), "the animation goes on to its target");
    const bool recordsState = std::string(TypeParam::kInSteps).starts_with("state");
    // Completion mends the overwritten side where it records it, as TweenAlpha and TweenColor do.
    // TweenRotation has neither a guard nor that step, so its side stays Out although its value is
    // at In.
    EXPECT_EQ(m.State(), !overwritten || recordsState);
  }
}

}  // namespace
}  // namespace procession
