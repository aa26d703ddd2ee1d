#pragma once
// The contract every tween component shares: two target values, In and Out, and a boolean State
// naming the side. Changing the side animates the member's one property towards that side's value
// through the tweening library; a completed animation runs the member's completion steps.
//
// Each member derives from TweenComponent, naming its value type and its TweenTraits: which of
// the shared options it carries (a member without an option has no such field and behaves as if
// it were off), when its start-state step runs, and the order of its completion steps. It supplies
// WriteTarget (how a raw value reaches the scene) and may supply FindTargets (run at creation),
// SideChangeStep (run on every change of side) and ReleaseStep (the destroy step of a completed Out).
//
// The raw value is the last value handed to SetValue, before the member's relative, multiplier or
// axis handling. Animations read their start from it and write through SetValue, so what is
// animated is always the raw value, never the property read back. An animation is tied to its
// component's life: once the component is destroyed it writes no more.
#include <cstdint>
#include <functional>
#include <type_traits>

#include "platform/core/engine.h"
#include "platform/motion/tweening.h"

namespace procession {

// The parts of a completed In animation, in the order they run: the re-recording of the state,
// the raising of onInComplete, and the chain (Out, when triggerOutWhenInComplete is set).
enum class TweenInSteps { Event, EventChain, StateEvent, StateEventChain, StateChainEvent };
// The parts of a completed Out animation: the state, the destroy step (ReleaseStep), the
// deactivation (disactiveWhenOut) and the raising of onOutComplete. Steps after the event are
// skipped when a listener of the event has set the member In again.
enum class TweenOutSteps { Event, StateDestroyDeactivateEvent, StateEventDestroyDeactivate };

struct TweenTraits {
  bool activeWhenIn = false;
  bool destroyWhenOut = false;
  bool disactiveWhenOut = false;
  bool triggerOutWhenInComplete = false;
  bool delays = false;
  bool ignoreTimeScale = false;  // without it, animations run on the library's default clock
  bool externalTimes = false;
  bool timeProperties = false;  // TimeIn and TimeOut
  bool switchOperation = false;
  // A write of State before the start-state step makes that step do nothing.
  bool startStateGuard = false;
  bool startStateAtCreation = false;  // else on the first frame
  TweenInSteps inSteps = TweenInSteps::StateEvent;
  TweenOutSteps outSteps = TweenOutSteps::StateEventDestroyDeactivate;
};

// What most members carry: every option but the chain and Switch, the start-state guard, and the
// completion steps state-event and state-event-destroy-deactivate. A member's traits start from
// these and say only how they depart.
inline constexpr TweenTraits kCommonTweenTraits{
    .activeWhenIn = true,
    .destroyWhenOut = true,
    .disactiveWhenOut = true,
    .delays = true,
    .ignoreTimeScale = true,
    .externalTimes = true,
    .timeProperties = true,
    .startStateGuard = true,
    .inSteps = TweenInSteps::StateEvent,
    .outSteps = TweenOutSteps::StateEventDestroyDeactivate,
};

// A value its component's copy does not take: a live copy starts with a fresh one, as it finds its
// own targets and starts its own animations.
template <class V>
class Transient {
 public:
  Transient() = default;
  Transient(const Transient&) {}
  Transient& operator=(const Transient&) { return *this; }
  V& operator*() { return value_; }
  const V& operator*() const { return value_; }
  V* operator->() { return &value_; }
  const V* operator->() const { return &value_; }

 private:
  V value_{};
};

namespace tween_detail {
template <int>
struct Absent {};
struct ActiveWhenIn {
  bool activeWhenIn = false;  // activate the scene object on every change of State
};
struct DestroyWhenOut {
  bool destroyWhenOut = false;
};
struct DisactiveWhenOut {
  bool disactiveWhenOut = false;  // deactivate the scene object when an Out animation completes
};
struct TriggerOutWhenInComplete {
  bool triggerOutWhenInComplete = false;
};
struct Delays {
  float delayIn = 0;
  float delayOut = 0;
};
struct IgnoreTimeScale {
  bool ignoreTimeScale = true;  // run on real time instead of the game's scaled time
};
struct ExternalTimes {
  // Returns a duration in seconds; when set, its result replaces timeIn or timeOut. Called once
  // per change of side.
  using ExternalTimeDelegate = std::function<float()>;
  ExternalTimeDelegate externalTimeIn;
  ExternalTimeDelegate externalTimeOut;
};
template <bool kOn, class Fields, int kTag>
using Option = std::conditional_t<kOn, Fields, Absent<kTag>>;
}  // namespace tween_detail

template <class Derived, class T, TweenTraits kTraits>
class TweenComponent
    : public Component,
      public tween_detail::Option<kTraits.activeWhenIn, tween_detail::ActiveWhenIn, 0>,
      public tween_detail::Option<kTraits.destroyWhenOut, tween_detail::DestroyWhenOut, 1>,
      public tween_detail::Option<kTraits.disactiveWhenOut, tween_detail::DisactiveWhenOut, 2>,
      public tween_detail::Option<kTraits.triggerOutWhenInComplete, tween_detail::TriggerOutWhenInComplete, 3>,
      public tween_detail::Option<kTraits.delays, tween_detail::Delays, 4>,
      public tween_detail::Option<kTraits.ignoreTimeScale, tween_detail::IgnoreTimeScale, 5>,
      public tween_detail::Option<kTraits.externalTimes, tween_detail::ExternalTimes, 6> {
 public:
  using Value = T;
  static constexpr TweenTraits kTweenTraits = kTraits;

  T valueIn{};
  T valueOut{};
  float timeIn = 0;
  float timeOut = 0;
  Ease easeIn = kDefaultEase;
  Ease easeOut = kDefaultEase;
  bool startState = false;
  InspectorEvent onInComplete;
  InspectorEvent onOutComplete;
  bool state = false;  // the current side; normally read and written through State

  bool State() const { return state; }
  // Changes the side and animates towards it from the raw value as it is now. Writing the current
  // side does nothing (but still arms the start-state guard where the member has one).
  void SetState(bool value);

  // The whole distance from the opposite side's value; nothing when already on the side.
  void In() {
    if (state) return;
    SetValue(valueOut);
    SetState(true);
  }
  void Out() {
    if (!state) return;
    SetValue(valueIn);
    SetState(false);
  }
  // Jumps to a side without animating; a running animation goes on and completes.
  void ForceSetState(bool side) {
    state = side;
    SetValue(side ? valueIn : valueOut);
  }
  void ForceIn() {
    ForceSetState(false);
    In();
  }
  void ForceOut() {
    ForceSetState(true);
    Out();
  }
  void Switch() requires(kTraits.switchOperation) {
    if (state)
      Out();
    else
      In();
  }

  // Stores the raw value and writes the member's property at once.
  void SetValue(T value) {
    raw_->value = value;
    static_cast<Derived*>(this)->WriteTarget(value);
  }

  float TimeIn() const requires(kTraits.timeProperties) { return timeIn; }
  void SetTimeIn(float seconds) requires(kTraits.timeProperties) { timeIn = seconds; }
  float TimeOut() const requires(kTraits.timeProperties) { return timeOut; }
  void SetTimeOut(float seconds) requires(kTraits.timeProperties) { timeOut = seconds; }

  // Completion steps, run by the tweening library when an animation reaches its end.
  void OnInComplete();
  void OnOutComplete();

  void OnCreate() override {
    static_cast<Derived*>(this)->FindTargets();
    if constexpr (kTraits.startStateAtCreation) StartStateStep();
  }
  void OnFirstFrame() override {
    if constexpr (!kTraits.startStateAtCreation) StartStateStep();
  }

 protected:
  // Hooks a member may replace (found through Derived, never virtual).
  void FindTargets() {}
  void SideChangeStep() {
    if constexpr (kTraits.activeWhenIn) {
      if (this->activeWhenIn)
        if (SceneObject* o = GetSceneObject()) o->SetActive(true);
    }
  }
  void ReleaseStep() {
    if constexpr (kTraits.destroyWhenOut) {
      if (this->destroyWhenOut)
        if (SceneObject* o = GetSceneObject()) o->GetEngine().Destroy(*o);
    }
  }

 private:
  struct Raw {
    T value{};
    TweenHandle tween;         // the last animation started; replaced by every new one
    uint32_t sideChanges = 0;  // counts changes of side, so a nested write can be told apart
    bool ignoreStartState = false;
  };

  T RawValue() const { return raw_->value; }
  void StartStateStep() {
    if constexpr (kTraits.startStateGuard) {
      if (raw_->ignoreStartState) return;
    }
    state = startState;
    SetValue(startState ? valueIn : valueOut);
  }
  void ChainStep() {
    if constexpr (kTraits.triggerOutWhenInComplete) {
      if (this->triggerOutWhenInComplete) Out();
    }
  }
  void DeactivateStep() {
    if constexpr (kTraits.disactiveWhenOut) {
      if (this->disactiveWhenOut)
        if (SceneObject* o = GetSceneObject()) o->SetActive(false);
    }
  }
  static void InDone(void* self) { static_cast<Derived*>(static_cast<TweenComponent*>(self))->OnInComplete(); }
  static void OutDone(void* self) { static_cast<Derived*>(static_cast<TweenComponent*>(self))->OnOutComplete(); }

  Transient<Raw> raw_;
};

template <class Derived, class T, TweenTraits kTraits>
void TweenComponent<Derived, T, kTraits>::SetState(bool value) {
  if constexpr (kTraits.startStateGuard) raw_->ignoreStartState = true;
  if (value == state) return;
  static_cast<Derived*>(this)->SideChangeStep();
  state = value;
  const uint32_t change = ++raw_->sideChanges;
  SceneObject* owner = GetSceneObject();
  if (!owner) return;  // a destroyed member keeps its state but animates nothing
  Tweening& tweens = Tweening::For(owner->GetEngine());
  tweens.Kill(raw_->tween);

  float duration = value ? timeIn : timeOut;
  if constexpr (kTraits.externalTimes) {
    const auto& external = value ? this->externalTimeIn : this->externalTimeOut;
    if (external) {
      duration = external();
      // The callback wrote State itself and started that write's animation: the later write wins.
      // A ForceSetState from it is no write; this animation goes on and completion repairs the side.
      if (raw_->sideChanges != change) return;
    }
  }
  TweenOptions options;
  options.ease = value ? easeIn : easeOut;
  if constexpr (kTraits.delays) options.delay = value ? this->delayIn : this->delayOut;
  if constexpr (kTraits.ignoreTimeScale) options.clock = this->ignoreTimeScale ? TweenClock::Real : TweenClock::Scaled;
  options.owner = this;
  options.onComplete = {value ? &InDone : &OutDone, static_cast<TweenComponent*>(this)};
  raw_->tween = tweens.template To<&TweenComponent::RawValue, &TweenComponent::SetValue>(
      this, value ? valueIn : valueOut, duration, options);
}

template <class Derived, class T, TweenTraits kTraits>
void TweenComponent<Derived, T, kTraits>::OnInComplete() {
  constexpr TweenInSteps steps = kTraits.inSteps;
  if constexpr (steps == TweenInSteps::StateEvent || steps == TweenInSteps::StateEventChain ||
                steps == TweenInSteps::StateChainEvent)
    state = true;
  if constexpr (steps == TweenInSteps::StateChainEvent) ChainStep();
  onInComplete.Invoke();
  if constexpr (steps == TweenInSteps::EventChain || steps == TweenInSteps::StateEventChain) ChainStep();
}

template <class Derived, class T, TweenTraits kTraits>
void TweenComponent<Derived, T, kTraits>::OnOutComplete() {
  constexpr TweenOutSteps steps = kTraits.outSteps;
  if constexpr (steps != TweenOutSteps::Event) state = false;
  if constexpr (steps == TweenOutSteps::StateDestroyDeactivateEvent) {
    static_cast<Derived*>(this)->ReleaseStep();
    DeactivateStep();
  }
  onOutComplete.Invoke();
  if constexpr (steps == TweenOutSteps::StateEventDestroyDeactivate) {
    // A listener that set the member In again has started its next side: releasing or
    // deactivating now would undo that at once, so these steps belong to the Out it cut short.
    if (state) return;
    static_cast<Derived*>(this)->ReleaseStep();
    DeactivateStep();
  }
}

// The origin of the relative and multiplier modes: the target property as it was when first
// needed, captured once for the member's life.
template <class V>
struct TweenOrigin {
  V value{};
  bool captured = false;
  void CaptureOnce(const V& current) {
    if (captured) return;
    value = current;
    captured = true;
  }
};

// One axis of the axis members: the current component when the axis is off, else the raw
// component, plus the origin's with `relative`.
inline float AxisValue(bool on, bool relative, float raw, float current, float origin) {
  if (!on) return current;
  return relative ? raw + origin : raw;
}

// The value members' rule: the origin plus the value with `relative`, else the origin times the
// value with `multiplier`, else the value itself; `relative` wins when both are set.
inline float RelativeOrMultiplied(float value, float origin, bool relative, bool multiplier) {
  if (relative) return origin + value;
  if (multiplier) return origin * value;
  return value;
}

}  // namespace procession
