/*
 * Computes easing curves and runs animations of up to four floats. An animation takes a slot
 * index, Start fills the slot and appends an entry to the order, and Advance, called from the
 * engine's tween phase, walks that order, reading the start value after the delay and writing
 * eased values until the last leg ends. Slots are reused, so handles and order entries carry a
 * generation that Release raises to make old ones invalid. Callbacks may start or kill animations
 * during a pass, which is why freeing slots and compacting wait until it is over.
 */
#include "platform/tweening.h"

#include <algorithm>
#include <cmath>

namespace procession {

namespace {

// Four parabolas of equal steepness meeting at height 1, with low points at 0, 0.75, 0.9375 and
// 0.984375. They join because n is d squared: at t = 2/d the second gives n * (0.5/d)^2 + 0.75 =
// 0.25 + 0.75 = 1.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;
// Turns the sine's argument into radians: with t * 10 inside, one swing lasts 0.3 of the
// animation. The in-out form uses t * 20 and a swing of 0.225.
constexpr float kElastic = 2 * kPi / 3;
constexpr float kElasticInOut = 2 * kPi / 4.5f;

float InOut(float t, float (*in)(float)) { return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2; }
float Pow2(float t) { return t * t; }
float Pow3(float t) { return t * t * t; }
float Pow4(float t) { return Pow2(t) * Pow2(t); }
float Pow5(float t) { return Pow4(t) * t; }

}  // namespace

// Inlined into the library's pass, where every animation evaluates its curve once per step.
[[gnu::always_inline]] inline float EaseCurve(Ease ease, float t) {
  // The ends are fixed here because some formulas miss them: InExpo at 0 would give 2^-10, not 0.
  if (!(t > 0)) return 0;  // also catches NaN
  if (t >= 1) return 1;
  const float u = 1 - t;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return Pow2(t);
    case Ease::OutQuad: return 1 - Pow2(u);
    case Ease::InOutQuad: return InOut(t, Pow2);
    case Ease::InCubic: return Pow3(t);
    case Ease::OutCubic: return 1 - Pow3(u);
    case Ease::InOutCubic: return InOut(t, Pow3);
    case Ease::InQuart: return Pow4(t);
    case Ease::OutQuart: return 1 - Pow4(u);
    case Ease::InOutQuart: return InOut(t, Pow4);
    case Ease::InQuint: return Pow5(t);
    case Ease::OutQuint: return 1 - Pow5(u);
    case Ease::InOutQuint: return InOut(t, Pow5);
    case Ease::InExpo: return std::exp2(10 * t - 10);
    case Ease::OutExpo: return 1 - std::exp2(-10 * t);
    case Ease::InOutExpo: return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(-20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - u * u);
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - Pow2(2 * t))) / 2 : (std::sqrt(1 - Pow2(2 - 2 * t)) + 1) / 2;
    // Dips below 0 before rising, about -0.088 at t = 0.5; OutBack mirrors this and passes 1.
    // Setters must accept values outside the range between start and end.
    case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack: return 1 - ((kBack + 1) * u * u * u - kBack * u * u);
    case Ease::InOutBack: {
      const float c = kBackInOut;
      return t < 0.5f ? (Pow2(2 * t) * ((c + 1) * 2 * t - c)) / 2
                      : (Pow2(2 * t - 2) * ((c + 1) * (2 * t - 2) + c) + 2) / 2;
    }
    case Ease::InElastic: return -std::exp2(10 * t - 10) * std::sin((t * 10 - 10.75f) * kElastic);
    case Ease::OutElastic: return std::exp2(-10 * t) * std::sin((t * 10 - 0.75f) * kElastic) + 1;
    case Ease::InOutElastic:
      return t < 0.5f ? -(std::exp2(20 * t - 10) * std::sin((20 * t - 11.125f) * kElasticInOut)) / 2
                      : (std::exp2(-20 * t + 10) * std::sin((20 * t - 11.125f) * kElasticInOut)) / 2 + 1;
    case Ease::InBounce: return 1 - OutBounce(u);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  return 1 - Pow3(u);  // an out-of-range value behaves as the default curve
}

float EaseValue(Ease ease, float t) { return EaseCurve(ease, t); }

// The table is indexed by the enum's value, so its order must match Ease. A curve added without a
// name would leave a null pointer at the end.
const char* EaseName(Ease ease) {
  static constexpr const char* kNames[kEaseCount] = {
      "Linear",    "InSine",     "OutSine",    "InOutSine",    "InQuad",     "OutQuad",   "InOutQuad",   "InCubic",
      "OutCubic",  "InOutCubic", "InQuart",    "OutQuart",     "InOutQuart", "InQuint",   "OutQuint",    "InOutQuint",
      "InExpo",    "OutExpo",    "InOutExpo",  "InCirc",       "OutCirc",    "InOutCirc", "InBack",      "OutBack",
      "InOutBack", "InElastic",  "OutElastic", "InOutElastic", "InBounce",   "OutBounce", "InOutBounce",
  };
  const auto i = static_cast<size_t>(ease);
  return i < kEaseCount ? kNames[i] : "Unknown";
}

// ---------------------------------------------------------------------------------------------

namespace {

// Libraries by engine. The engine's tween phase handler owns its library, so a binding expires
// with the engine, and an engine built later at the same address gets a fresh library.
struct Binding {
  Engine* engine;
  std::weak_ptr<Tweening> library;
};
std::vector<Binding>& Bindings() {
  static std::vector<Binding> bindings;
  return bindings;
}

// Turns NaN, infinite and negative times into 0, which means no delay or a leg that ends on its
// first step.
float NonNegative(float v) { return std::isfinite(v) && v > 0 ? v : 0; }

}  // namespace

Tweening::Tweening() = default;
Tweening::~Tweening() = default;

Tweening& Tweening::For(Engine& engine) {
  auto& bindings = Bindings();
  for (auto& b : bindings)
    if (b.engine == &engine)
      if (auto library = b.library.lock()) return *library;
  // Entries of engines that are gone are swept just when a new library is made.
  std::erase_if(bindings, [](const Binding& b) { return b.library.expired(); });
  auto library = std::make_shared<Tweening>();
  Engine* e = &engine;
  // The handler's copy of the pointer keeps the library alive after this function returns; the
  // binding holds a weak one.
  engine.SetPhaseHandler(StepPhase::Tweens, [library, e] { library->Advance(e->Delta(), e->RealDelta()); });
  bindings.push_back({&engine, library});
  return *library;
}

void Tweening::SetDefaultClock(TweenClock clock) {
  // The stored default must name a real clock, since Start uses it to resolve TweenClock::Default.
  defaultClock_ = clock == TweenClock::Default ? TweenClock::Scaled : clock;
}

uint32_t Tweening::Acquire() {
  const uint32_t index = indices_.Take();
  // An index equal to the size is a new one. slots_, cold_ and lives_ grow together so that one
  // index fits all three, and growing can move their elements, so references into them must not be
  // kept across this call.
  if (index == slots_.size()) {
    slots_.push_back(Slot{});
    slots_.back().phase = Phase::Free;
    cold_.emplace_back();
    lives_.push_back(nullptr);
  }
  return index;
}

Tweening::Closures& Tweening::ClosuresFor(uint32_t index) {
  auto& closures = cold_[index].closures;
  // Held on the heap so that its address, which can serve as an animation's context, stays the
  // same when cold_ grows. The allocation is kept for the slot's next animation.
  if (!closures) closures = std::make_unique<Closures>();
  return *closures;
}

TweenHandle Tweening::Start(uint32_t index, void* context, ReadFn read, WriteFn write, int size, const float* end,
                            float duration, const TweenOptions& options) {
  // The index was taken before this call, so a dead owner means handing it back and emptying its
  // closures; the caller gets a default handle.
  if (options.owner && !options.owner->IsAlive()) {
    indices_.Free(index);
    if (cold_[index].closures) *cold_[index].closures = {};
    return {};
  }
  // Compacting shifts entries, which would make a running pass skip or repeat some.
  if (!advancing_) CompactIfWorthIt();

  Slot& s = slots_[index];
  Cold& c = cold_[index];
  for (int d = 0; d < 4; ++d) {
    s.from[d] = 0;
    s.to[d] = d < size ? end[d] : 0;
  }
  s.elapsed = 0;
  s.duration = NonNegative(duration);
  c.delayLeft = NonNegative(options.delay);
  s.context = context;
  c.read = read;
  s.write = write;
  c.done = options.onComplete;
  // Counts legs, so 0 or a negative number still runs once.
  c.loopsLeft = std::max(1, options.loops);
  s.ease = static_cast<int>(options.ease) < kEaseCount ? options.ease : kDefaultEase;
  s.size = static_cast<uint8_t>(size);
  // Resolved now, so a later SetDefaultClock leaves this animation as it is.
  const TweenClock clock = options.clock == TweenClock::Default ? defaultClock_ : options.clock;
  s.flags = clock == TweenClock::Real ? kReal : 0;
  s.phase = Phase::Waiting;

  if (options.owner) {
    // The token held in cold_ keeps the raw pointer in lives_ valid after the owner dies, letting
    // Advance read its alive flag.
    c.life = options.owner->LifeToken();
    lives_[index] = c.life.get();
  } else {
    c.life.reset();
    lives_[index] = nullptr;
  }
  if (lives_[index]) s.flags |= kOwned;
  c.doneFunction = options.onCompleteFunction;

  order_.push_back({index, s.generation});
  ++running_;
  return {index, s.generation};
}

void Tweening::Release(uint32_t index) {
  Slot& s = slots_[index];
  // From here the old handle and the order entry no longer match the slot. The entry stays until a
  // compaction and is counted as stale.
  ++s.generation;
  s.phase = Phase::Free;
  s.flags = 0;
  lives_[index] = nullptr;
  Cold& c = cold_[index];
  c.life.reset();
  c.doneFunction = nullptr;
  --running_;
  ++staleEntries_;
  // Inside a pass the released slot's closure may be the one running (a setter that kills its own
  // animation), so the slot is neither cleared nor reused until the pass is over.
  if (advancing_) {
    releasedInPass_.push_back(index);
    return;
  }
  if (c.closures) *c.closures = {};
  indices_.Free(index);
}

bool Tweening::Kill(TweenHandle handle) {
  if (!IsRunning(handle)) return false;
  Release(handle.index);
  return true;
}

bool Tweening::IsRunning(TweenHandle handle) const {
  // The generation rejects handles to an earlier animation in a reused slot, and the phase rejects
  // a slot with nothing running.
  return handle.index < slots_.size() && slots_[handle.index].generation == handle.generation &&
         slots_[handle.index].phase != Phase::Free;
}

// Stale entries cost a skipped check per pass; dropping them costs a sweep of the whole order.
// Sweeping once they are half the order keeps both small.
void Tweening::CompactIfWorthIt() {
  // With 10 entries, 4 stale ones are left alone and 5 start a sweep.
  if (staleEntries_ == 0 || staleEntries_ * 2 < order_.size()) return;
  std::erase_if(order_, [this](const Entry& e) { return slots_[e.index].generation != e.generation; });
  staleEntries_ = 0;
}

void Tweening::ReadClosure(void* closures, float* out) { static_cast<Closures*>(closures)->read(out); }
void Tweening::WriteClosure(void* closures, const float* value) { static_cast<Closures*>(closures)->write(value); }

void Tweening::Advance(float scaledDelta, float realDelta) {
  if (advancing_) return;  // a callback stepping the library again would tear the pass
  advancing_ = true;
  // Animations started by callbacks are appended past this count and first move in the next pass.
  const size_t count = order_.size();
  for (size_t i = 0; i < count; ++i) {
    // Copied, because a callback that starts an animation can reallocate order_.
    const Entry entry = order_[i];
    Slot* s = &slots_[entry.index];
    if (s->generation != entry.generation) continue;
    if ((s->flags & kOwned) && !lives_[entry.index]->alive) {
      Release(entry.index);
      continue;
    }
    float dt = (s->flags & kReal) ? realDelta : scaledDelta;
    if (s->phase == Phase::Waiting) {
      Cold& c = cold_[entry.index];
      c.delayLeft -= dt;
      if (c.delayLeft > 0) continue;
      // With 0.1 left and a step of 0.25, delayLeft becomes -0.15 and the value moves by 0.15.
      dt = -c.delayLeft;  // the part of the step after the delay ended moves the value
      c.delayLeft = 0;
      s->phase = Phase::Moving;
      float from[4] = {0, 0, 0, 0};
      c.read(s->context, from);
      // Callbacks may start or kill animations, which can move the slots: look the slot up again.
      s = &slots_[entry.index];
      if (s->generation != entry.generation) continue;
      std::copy(from, from + 4, s->from);
    }
    s->elapsed += dt;
    // A zero duration fails this test, so the division below is not reached with 0.
    if (s->elapsed < s->duration) {
      const float k = EaseCurve(s->ease, s->elapsed / s->duration);
      float v[4];
      for (int d = 0; d < s->size; ++d) v[d] = s->from[d] + (s->to[d] - s->from[d]) * k;
      s->write(s->context, v);
      continue;
    }
    float end[4];
    // Writes the target itself, so rounding in the curve cannot leave the value slightly off.
    std::copy(s->to, s->to + 4, end);
    s->write(s->context, end);
    s = &slots_[entry.index];
    if (s->generation != entry.generation) continue;
    if (cold_[entry.index].loopsLeft > 1) {
      --cold_[entry.index].loopsLeft;
      // The next leg runs back the other way, so two loops end at the starting value.
      std::swap(s->from, s->to);
      // Time past the end carries over: a duration of 1 and elapsed 1.25 start the next leg at
      // 0.25. The cap at one duration means a long step finishes at most one leg per pass.
      s->elapsed = s->duration > 0 ? std::min(s->elapsed - s->duration, s->duration) : 0;
      continue;
    }
    const TweenCall done = cold_[entry.index].done;
    // Taken out before Release, which clears it. Releasing first lets the callbacks see the
    // animation as finished and start another.
    std::function<void()> doneFunction = std::move(cold_[entry.index].doneFunction);
    Release(entry.index);
    if (done) done.function(done.context);
    if (doneFunction) doneFunction();
  }
  advancing_ = false;
  // No closure from this pass is running any more, so the slots can be emptied and reused.
  for (uint32_t index : releasedInPass_) {
    if (cold_[index].closures) *cold_[index].closures = {};
    indices_.Free(index);
  }
  releasedInPass_.clear();
  CompactIfWorthIt();
}

// Moves the scale between its value after any delay and end, one leg per loop: an odd count
// finishes at end, an even one back at the start. With the object as owner, the animation is
// dropped without onComplete once the object dies.
TweenHandle Tweening::ScaleLoop(SceneObject& object, Vec3 end, float duration, int loops,
                                std::function<void()> onComplete, Ease ease, TweenClock clock) {
  TweenOptions options;
  options.ease = ease;
  options.clock = clock;
  options.owner = &object;
  options.loops = loops;
  options.onCompleteFunction = std::move(onComplete);
  return To<&SceneObject::LocalScale, &SceneObject::SetLocalScale>(&object, end, duration, options);
}

}  // namespace procession
