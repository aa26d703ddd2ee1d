#pragma once
// The tweening library: animations of one float, colour or 2-, 3- or 4-float vector from a getter
// towards an end value, with an ease, a start delay, scaled or real time, loops that play back and
// forth, and a completion callback. One Tweening belongs to each engine and advances every
// animation once per frame step, in the step's tween phase.
//
// Lifetimes: an animation lives from its creation until it completes or is killed; its record is
// then reused, so that restarting animations every frame allocates nothing once the pool is warm.
// Handles are weak: a handle to a finished or killed animation is stale and killing it does nothing.
// An animation given an owner stops writing, silently, once that owner is destroyed.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/index_pool.h"
#include "platform/core/math.h"

namespace procession {

// The standard Penner curves. Every curve maps 0 to 0 and 1 to 1 exactly.
// clang-format off
enum class Ease : uint8_t {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};
// clang-format on
inline constexpr Ease kDefaultEase = Ease::OutCubic;
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// The eased progress for a linear progress t; t is clamped to [0, 1] first.
float EaseValue(Ease ease, float t);
const char* EaseName(Ease ease);

// Which clock an animation runs on. Default is the library's own setting (see SetDefaultClock).
enum class TweenClock : uint8_t { Default, Scaled, Real };

// A weak handle to an animation; the default handle names none.
struct TweenHandle {
  static constexpr uint32_t kNone = 0xffffffffu;
  uint32_t index = kNone;
  uint32_t generation = 0;
  bool IsNone() const { return index == kNone; }
  bool operator==(const TweenHandle&) const = default;
};

// A completion callback that needs no allocation: a plain function and its context.
struct TweenCall {
  void (*function)(void*) = nullptr;
  void* context = nullptr;
  explicit operator bool() const { return function != nullptr; }
};

struct TweenOptions {
  Ease ease = kDefaultEase;
  float delay = 0;  // seconds on the animation's clock before it reads its start and moves
  TweenClock clock = TweenClock::Default;
  // The animation stops writing, without completing, once this object is destroyed.
  const Object* owner = nullptr;
  // Number of loops; above 1 each loop plays the opposite direction of the one before. The
  // completion runs once, after the last loop.
  int loops = 1;
  TweenCall onComplete;
  std::function<void()> onCompleteFunction;  // runs after onComplete when both are set
};

// How a value type is laid out as up to four floats.
template <class T>
struct TweenValue;
template <>
struct TweenValue<float> {
  static constexpr int kSize = 1;
  static void Store(float v, float* out) { out[0] = v; }
  static float Load(const float* in) { return in[0]; }
};
template <>
struct TweenValue<Vec2> {
  static constexpr int kSize = 2;
  static void Store(Vec2 v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
  }
  static Vec2 Load(const float* in) { return {in[0], in[1]}; }
};
template <>
struct TweenValue<Vec3> {
  static constexpr int kSize = 3;
  static void Store(Vec3 v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
  }
  static Vec3 Load(const float* in) { return {in[0], in[1], in[2]}; }
};
template <>
struct TweenValue<Vec4> {
  static constexpr int kSize = 4;
  static void Store(Vec4 v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
  }
  static Vec4 Load(const float* in) { return {in[0], in[1], in[2], in[3]}; }
};
template <>
struct TweenValue<Color> {
  static constexpr int kSize = 4;
  static void Store(Color v, float* out) {
    out[0] = v.r;
    out[1] = v.g;
    out[2] = v.b;
    out[3] = v.a;
  }
  static Color Load(const float* in) { return {in[0], in[1], in[2], in[3]}; }
};

namespace detail {
// Up to four floats of a value in one vector register (a GCC and Clang vector extension).
using TweenLanes = float __attribute__((vector_size(16)));
template <class T>
T FromLanes(TweenLanes lanes) {
  float v[4];
  std::memcpy(v, &lanes, sizeof v);
  return TweenValue<T>::Load(v);
}
}  // namespace detail

class Tweening {
 public:
  Tweening();
  ~Tweening();
  Tweening(const Tweening&) = delete;
  Tweening& operator=(const Tweening&) = delete;

  // The library of an engine, created on first use and advanced by that engine's tween phase.
  // It lives as long as the engine keeps it as its tween phase handler.
  static Tweening& For(Engine& engine);
  static Tweening& Current() { return For(Engine::Current()); }

  // An animation of context's value towards `end` over `duration` seconds. Get and Set are
  // invoked on the context (free functions taking C&, or members of C); Get reads the start when
  // the animation begins to move, Set receives every eased value and the end value exactly last.
  template <auto Get, auto Set, class C, class T>
  TweenHandle To(C* context, T end, float duration, const TweenOptions& options = {});

  // The same with closures; convenient, but the closures may allocate.
  template <class T>
  TweenHandle To(std::function<T()> get, std::function<void(T)> set, T end, float duration,
                 const TweenOptions& options = {});

  // The object's local scale towards `end` and back, `loops` times in all (each loop plays the
  // opposite direction of the one before), then `onComplete`. Tied to the object's life.
  TweenHandle ScaleLoop(SceneObject& object, Vec3 end, float duration, int loops, std::function<void()> onComplete = {},
                        Ease ease = kDefaultEase, TweenClock clock = TweenClock::Default);

  // Stops the animation without completing it. Returns false for a stale or empty handle.
  bool Kill(TweenHandle handle);
  bool IsRunning(TweenHandle handle) const;
  size_t RunningCount() const { return running_; }

  // Advances every animation once; the engine's tween phase calls it with the step's deltas.
  // Animations started from inside the pass first move on the next pass.
  void Advance(float scaledDelta, float realDelta);

  TweenClock DefaultClock() const { return defaultClock_; }
  void SetDefaultClock(TweenClock clock);  // Default is taken as Scaled

 private:
  using ReadFn = void (*)(void* context, float* out);
  // The value arrives in a vector register, its unused lanes zero.
  using WriteFn = void (*)(void* context, detail::TweenLanes value);
  enum class Phase : uint8_t { Free, Waiting, Moving };

  // What every pass reads and writes of a running animation, one cache line each: 10,000 of them
  // stream 640 KB a pass. Slots lie in creation order, which is the order of the pass; an ended
  // animation's slot stays in place, marked Free, until the slots are compacted outside a pass.
  // The rest of an animation lives in Cold and in lives_, which, like handles_, are by id.
  struct alignas(64) Slot {
    float from[4];
    float to[4];
    float elapsed;
    float duration;
    void* context;
    WriteFn write;
    uint32_t id;  // the animation's handle index
    // ease, flags and phase side by side: the pass tests all three in one comparison.
    Ease ease;
    uint8_t flags;  // kReal, kOwned
    Phase phase;
    uint8_t size;
  };
  static_assert(sizeof(Slot) == 64);
  static constexpr uint8_t kReal = 1;   // on the real clock
  static constexpr uint8_t kOwned = 2;  // lives_ holds the owner's life
  // Touched at start, at the end of a delay or a loop, and at completion.
  struct Closures {
    std::function<void(float*)> read;
    std::function<void(const float*)> write;
  };
  struct Cold {
    float delayLeft = 0;
    int32_t loopsLeft = 1;
    ReadFn read = nullptr;
    TweenCall done;
    std::shared_ptr<detail::Life> life;
    std::function<void()> doneFunction;
    std::unique_ptr<Closures> closures;  // kept for reuse once made
  };
  // Where an id's animation is. The generation moves on when the animation ends, so that every
  // handle made before goes stale.
  struct HandleState {
    uint32_t position = 0;  // in slots_, while running
    uint32_t generation = 0;
  };

  // Puts a new slot for an acquired id last in the running order.
  TweenHandle Start(uint32_t id, void* context, ReadFn read, WriteFn write, int size, const float* end, float duration,
                    const TweenOptions& options);
  Closures& ClosuresFor(uint32_t id);
  template <Ease E, uint8_t F>
  size_t MoveRun(size_t i, size_t count, float scaledDelta, float realDelta);
  void AdvanceOne(size_t i, float scaledDelta, float realDelta);
  uint32_t Acquire();
  void Release(size_t position);
  void CompactIfWorthIt();
  static void ReadClosure(void* closures, float* out);
  static void WriteClosure(void* closures, detail::TweenLanes value);

  std::vector<Slot> slots_;  // running and ended animations in creation order
  std::vector<HandleState> handles_;
  std::vector<Cold> cold_;
  std::vector<const detail::Life*> lives_;  // of owned animations, kept alive by Cold::life
  IndexPool ids_;                           // of handles_, cold_ and lives_
  std::vector<uint32_t> releasedInPass_;    // ids to free once the pass is over
  size_t running_ = 0;
  size_t freeSlots_ = 0;  // slots of ended animations not yet compacted away
  bool advancing_ = false;
  TweenClock defaultClock_ = TweenClock::Scaled;
};

template <auto Get, auto Set, class C, class T>
TweenHandle Tweening::To(C* context, T end, float duration, const TweenOptions& options) {
  using V = TweenValue<std::remove_cvref_t<T>>;
  ReadFn read = [](void* c, float* out) { V::Store(std::invoke(Get, *static_cast<C*>(c)), out); };
  WriteFn write = [](void* c, detail::TweenLanes v) {
    std::invoke(Set, *static_cast<C*>(c), detail::FromLanes<std::remove_cvref_t<T>>(v));
  };
  float e[4] = {0, 0, 0, 0};
  V::Store(end, e);
  return Start(Acquire(), context, read, write, V::kSize, e, duration, options);
}

template <class T>
TweenHandle Tweening::To(std::function<T()> get, std::function<void(T)> set, T end, float duration,
                         const TweenOptions& options) {
  using V = TweenValue<T>;
  uint32_t id = Acquire();
  Closures& closures = ClosuresFor(id);
  closures.read = [g = std::move(get)](float* out) { V::Store(g(), out); };
  closures.write = [s = std::move(set)](const float* v) { s(V::Load(v)); };
  float e[4] = {0, 0, 0, 0};
  V::Store(end, e);
  return Start(id, &closures, &ReadClosure, &WriteClosure, V::kSize, e, duration, options);
}

}  // namespace procession
