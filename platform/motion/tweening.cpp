#include "platform/motion/tweening.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/core/internal/phase_owned.h"

namespace procession {

namespace {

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
constexpr float kElastic = 2 * kPi / 3;
constexpr float kElasticInOut = 2 * kPi / 4.5f;

float InOut(float t, float (*in)(float)) { return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2; }
float Pow2(float t) { return t * t; }
float Pow3(float t) { return t * t * t; }
float Pow4(float t) { return Pow2(t) * Pow2(t); }
float Pow5(float t) { return Pow4(t) * t; }

}  // namespace

// The curve for 0 < t < 1. Inlined into the library's pass, where every animation evaluates its
// curve once per step.
[[gnu::always_inline]] inline float EaseInside(Ease ease, float t) {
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

[[gnu::always_inline]] inline float EaseCurve(Ease ease, float t) {
  if (!(t > 0)) return 0;  // also catches NaN
  if (t >= 1) return 1;
  return EaseInside(ease, t);
}

// Whether 0 < t < 1, NaN excluded, in one comparison: those are exactly the floats whose bits,
// read as an unsigned number, lie in [1, bits of 1).
inline bool Inside01(float t) { return std::bit_cast<uint32_t>(t) - 1u < std::bit_cast<uint32_t>(1.f) - 1u; }

float EaseValue(Ease ease, float t) { return EaseCurve(ease, t); }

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

float NonNegative(float v) { return std::isfinite(v) && v > 0 ? v : 0; }

}  // namespace

Tweening::Tweening() = default;
Tweening::~Tweening() = default;

// The engine's tween phase handler owns its library, so the library ends with the engine.
Tweening& Tweening::For(Engine& engine) {
  return *detail::PhaseOwned<Tweening>(
      engine, [](Engine&) { return std::make_shared<Tweening>(); },
      [](Engine& e, std::shared_ptr<Tweening> library) {
        Engine* at = &e;
        e.SetPhaseHandler(StepPhase::Tweens, [library, at] { library->Advance(at->Delta(), at->RealDelta()); });
      });
}

void Tweening::SetDefaultClock(TweenClock clock) {
  defaultClock_ = clock == TweenClock::Default ? TweenClock::Scaled : clock;
}

uint32_t Tweening::Acquire() {
  const uint32_t id = ids_.Take();
  if (id == handles_.size()) {
    handles_.emplace_back();
    cold_.emplace_back();
    lives_.push_back(nullptr);
  }
  return id;
}

Tweening::Closures& Tweening::ClosuresFor(uint32_t id) {
  auto& closures = cold_[id].closures;
  if (!closures) closures = std::make_unique<Closures>();
  return *closures;
}

TweenHandle Tweening::Start(uint32_t id, void* context, ReadFn read, WriteFn write, int size, const float* end,
                            float duration, const TweenOptions& options) {
  if (options.owner && !options.owner->IsAlive()) {
    ids_.Free(id);
    if (cold_[id].closures) *cold_[id].closures = {};
    return {};
  }
  if (!advancing_) CompactIfWorthIt();

  Slot s{};
  Cold& c = cold_[id];
  for (int d = 0; d < 4; ++d) s.to[d] = d < size ? end[d] : 0;
  s.duration = NonNegative(duration);
  c.delayLeft = NonNegative(options.delay);
  s.context = context;
  c.read = read;
  s.write = write;
  s.id = id;
  c.done = options.onComplete;
  c.loopsLeft = std::max(1, options.loops);
  s.ease = static_cast<int>(options.ease) < kEaseCount ? options.ease : kDefaultEase;
  s.size = static_cast<uint8_t>(size);
  const TweenClock clock = options.clock == TweenClock::Default ? defaultClock_ : options.clock;
  s.flags = clock == TweenClock::Real ? kReal : 0;
  s.phase = Phase::Waiting;

  if (options.owner) {
    c.life = options.owner->LifeToken();
    lives_[id] = c.life.get();
  } else {
    c.life.reset();
    lives_[id] = nullptr;
  }
  if (lives_[id]) s.flags |= kOwned;
  c.doneFunction = options.onCompleteFunction;

  handles_[id].position = static_cast<uint32_t>(slots_.size());
  slots_.push_back(s);
  ++running_;
  return {id, handles_[id].generation};
}

void Tweening::Release(size_t position) {
  Slot& s = slots_[position];
  const uint32_t id = s.id;
  ++handles_[id].generation;
  s.phase = Phase::Free;
  s.flags = 0;
  lives_[id] = nullptr;
  Cold& c = cold_[id];
  c.life.reset();
  c.doneFunction = nullptr;
  --running_;
  ++freeSlots_;
  // Inside a pass the released animation's closure may be the one running (a setter that kills its
  // own animation), so the id is neither cleared nor reused until the pass is over.
  if (advancing_) {
    releasedInPass_.push_back(id);
    return;
  }
  if (c.closures) *c.closures = {};
  ids_.Free(id);
}

bool Tweening::Kill(TweenHandle handle) {
  if (!IsRunning(handle)) return false;
  Release(handles_[handle.index].position);
  return true;
}

// An id's generation moves on when its animation ends, so only the handle its start returned
// matches it, and only while it runs.
bool Tweening::IsRunning(TweenHandle handle) const {
  return handle.index < handles_.size() && handles_[handle.index].generation == handle.generation;
}

// Free slots cost a skipped check per pass; dropping them costs a sweep of all slots. Sweeping
// once they are half the slots keeps both small. Only outside a pass: the pass walks by position.
void Tweening::CompactIfWorthIt() {
  if (freeSlots_ == 0 || freeSlots_ * 2 < slots_.size()) return;
  size_t kept = 0;
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].phase == Phase::Free) continue;
    if (kept != i) slots_[kept] = slots_[i];
    handles_[slots_[kept].id].position = static_cast<uint32_t>(kept);
    ++kept;
  }
  slots_.resize(kept);
  freeSlots_ = 0;
}

void Tweening::ReadClosure(void* closures, float* out) { static_cast<Closures*>(closures)->read(out); }
void Tweening::WriteClosure(void* closures, detail::TweenLanes value) {
  float v[4];
  std::memcpy(v, &value, sizeof v);
  static_cast<Closures*>(closures)->write(v);
}

namespace {

// ease, flags and phase of a slot as one number, the slot's size left out.
template <class S>
uint32_t CurveFlagsPhase(const S& s) {
  uint32_t key;
  std::memcpy(&key, &s.ease, sizeof key);
  return key & 0x00ffffffu;
}
template <class E, class P>
constexpr uint32_t CurveFlagsPhaseOf(E ease, uint8_t flags, P phase) {
  const std::array<uint8_t, 4> bytes = {static_cast<uint8_t>(ease), flags, static_cast<uint8_t>(phase), 0};
  return std::bit_cast<uint32_t>(bytes);
}

detail::TweenLanes LanesOf(const float* v) {
  detail::TweenLanes lanes;
  std::memcpy(&lanes, v, sizeof lanes);
  return lanes;
}

}  // namespace

// The steady case of the pass, in a loop of its own with the curve and the flags fixed: from slot
// i on, every animation on curve E with flags F that is moving and neither starts nor reaches its
// end this step. Returns where that run stops; the slot there is left untouched for AdvanceOne or
// the next run.
template <Ease E, uint8_t F>
size_t Tweening::MoveRun(size_t i, size_t count, float scaledDelta, float realDelta) {
  static_assert(offsetof(Slot, flags) == offsetof(Slot, ease) + 1 && offsetof(Slot, phase) == offsetof(Slot, ease) + 2);
  static constexpr uint32_t kKey = CurveFlagsPhaseOf(E, F, Phase::Moving);
  const float dt = (F & kReal) ? realDelta : scaledDelta;
  for (; i < count; ++i) {
    // A setter may start animations, which can move the slots: index afresh each time.
    Slot& s = slots_[i];
    if (CurveFlagsPhase(s) != kKey) return i;
    if ((F & kOwned) && !lives_[s.id]->alive) return i;
    const float elapsed = s.elapsed + dt;
    const float t = elapsed / s.duration;
    // Durations are finite and not negative, so 0 < t < 1 holds only if elapsed < duration: a zero
    // duration gives no finite t, and elapsed >= duration gives t >= 1.
    if (!Inside01(t)) return i;
    s.elapsed = elapsed;
    const float k = EaseInside(E, t);
    // All four lanes at once: the unused ones are zero and the setter reads only its own.
    const detail::TweenLanes from = LanesOf(s.from), to = LanesOf(s.to);
    s.write(s.context, from + (to - from) * k);
  }
  return i;
}

void Tweening::Advance(float scaledDelta, float realDelta) {
  if (advancing_) return;  // a callback stepping the library again would tear the pass
  advancing_ = true;
  // One run per curve and flags, found at ease * 4 + flags.
  static constexpr auto kRuns = []<size_t... R>(std::index_sequence<R...>) {
    return std::array{&Tweening::MoveRun<static_cast<Ease>(R / 4), static_cast<uint8_t>(R % 4)>...};
  }
  (std::make_index_sequence<kEaseCount * 4>());
  // Animations started during the pass lie beyond count and first move on the next pass.
  const size_t count = slots_.size();
  for (size_t i = 0; i < count;) {
    const Slot& s = slots_[i];
    const size_t run = static_cast<size_t>(s.ease) * 4 + (s.flags & 3);
    const size_t stop = (this->*kRuns[run < kRuns.size() ? run : 0])(i, count, scaledDelta, realDelta);
    // A run that stopped at once found a slot it does not handle; one that moved on stopped at the
    // next curve, or at such a slot, and the next run decides.
    if (stop == i)
      AdvanceOne(i++, scaledDelta, realDelta);
    else
      i = stop;
  }
  advancing_ = false;
  for (uint32_t id : releasedInPass_) {
    if (cold_[id].closures) *cold_[id].closures = {};
    ids_.Free(id);
  }
  releasedInPass_.clear();
  CompactIfWorthIt();
}

// Every case of one slot: ended, owner gone, waiting out its delay, moving, and reaching the end of
// a loop or of the animation. Slots keep their positions during a pass, so after a callback the
// slot at i is still this animation's, ended if the callback killed it.
void Tweening::AdvanceOne(size_t i, float scaledDelta, float realDelta) {
  Slot* s = &slots_[i];
  if (s->phase == Phase::Free) return;
  const uint32_t id = s->id;
  if ((s->flags & kOwned) && !lives_[id]->alive) {
    Release(i);
    return;
  }
  float dt = (s->flags & kReal) ? realDelta : scaledDelta;
  if (s->phase == Phase::Waiting) {
    Cold& c = cold_[id];
    c.delayLeft -= dt;
    if (c.delayLeft > 0) return;
    dt = -c.delayLeft;  // the part of the step after the delay ended moves the value
    c.delayLeft = 0;
    s->phase = Phase::Moving;
    float from[4] = {0, 0, 0, 0};
    c.read(s->context, from);
    // Callbacks may start or kill animations, which can move the slots: look the slot up again.
    s = &slots_[i];
    if (s->phase == Phase::Free) return;
    std::copy(from, from + 4, s->from);
  }
  s->elapsed += dt;
  if (s->elapsed < s->duration) {
    const float k = EaseCurve(s->ease, s->elapsed / s->duration);
    float v[4] = {0, 0, 0, 0};
    for (int d = 0; d < s->size; ++d) v[d] = s->from[d] + (s->to[d] - s->from[d]) * k;
    s->write(s->context, LanesOf(v));
    return;
  }
  s->write(s->context, LanesOf(s->to));
  s = &slots_[i];
  if (s->phase == Phase::Free) return;
  Cold& c = cold_[id];
  if (c.loopsLeft > 1) {
    --c.loopsLeft;
    std::swap(s->from, s->to);
    s->elapsed = s->duration > 0 ? std::min(s->elapsed - s->duration, s->duration) : 0;
    return;
  }
  const TweenCall done = c.done;
  std::function<void()> doneFunction = std::move(c.doneFunction);
  Release(i);
  if (done) done.function(done.context);
  if (doneFunction) doneFunction();
}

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
