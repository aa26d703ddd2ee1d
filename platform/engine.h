#pragma once
// The engine: scene objects in trees, components with their life calls, the fixed-order frame step,
// two clocks, stepped routines and timed calls, references that never dangle, object templates,
// live copies, scenes, the seedable random generator, the log, inspector events and delegates.
//
// Everything runs on one thread. One Engine is current at a time (tests make their own); the
// static helpers (Time, Random, Log) read the current one.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/math.h"

namespace procession {

class Engine;
class SceneObject;
class Component;
class Object;

// ---------------------------------------------------------------------------------------------
// Log

enum class LogLevel { Debug, Info, Warning, Error };
const char* LogLevelName(LogLevel level);

// Plain lines with a level. Sinks receive every line; by default lines go to standard error. A
// message with line breaks gives one line per part, and other control characters show as '?'.
class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;
  static void Write(LogLevel level, std::string_view text);
  static void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  // Returns a token for RemoveSink. While any sink is installed, the default stderr output is off
  // unless EchoToStderr(true).
  static int AddSink(Sink sink);
  static void RemoveSink(int token);
  static void EchoToStderr(bool on);
  static void SetMinimumLevel(LogLevel level);
};

// Records every log line while alive; for tests.
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<Line>& Lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;
  size_t Count(LogLevel level) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  int token_;
};

// ---------------------------------------------------------------------------------------------
// Random: one seedable generator per engine, with our own distributions so that a seed gives the
// same sequence with every standard library.

class RandomGenerator {
 public:
  explicit RandomGenerator(uint64_t seed = 0x5eed) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t NextU32();
  float Value();                      // [0, 1], both ends included
  float Range(float min, float max);  // both ends included
  int Range(int min, int max);        // upper end excluded; min when max <= min

 private:
  uint64_t s_[2];
};

// The current engine's generator.
struct Random {
  static void Seed(uint64_t seed);
  static float Value();
  static float Range(float min, float max);
  static int Range(int min, int max);
  static RandomGenerator& Generator();
};

// ---------------------------------------------------------------------------------------------
// Life tokens and references

namespace detail {
struct Life {
  bool alive = true;
};
class CloneContext;
// Set while Engine::Instantiate copies components, so that copied references can be remapped.
inline thread_local CloneContext* activeClone = nullptr;
inline CloneContext* ActiveClone() { return activeClone; }
void CloneRecord(void* ref, void (*fix)(void*, CloneContext&));
void CloneForget(void* ref);
Object* CloneLookup(CloneContext& ctx, Object* original);
}  // namespace detail

// Base of scene objects and components: identity and a life token that references observe.
class Object {
 public:
  Object() = default;
  Object(const Object&) : life_(std::make_shared<detail::Life>()) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object();
  bool IsAlive() const { return life_->alive; }
  const std::shared_ptr<detail::Life>& LifeToken() const { return life_; }

 protected:
  void MarkDead() { life_->alive = false; }

 private:
  std::shared_ptr<detail::Life> life_ = std::make_shared<detail::Life>();
};

// A reference to a scene object or a component. It reads as empty once its target is destroyed.
// Copying a reference while a live copy is being made remaps it to the copy of its target when the
// target lies inside the copied tree.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target) {
    if (target) life_ = static_cast<const Object*>(target)->LifeToken();
  }
  Ref(T& target) : Ref(&target) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  Ref(const Ref& o) : ptr_(o.ptr_), life_(o.life_) { RecordForClone(); }
  Ref(Ref&& o) noexcept : ptr_(o.ptr_), life_(std::move(o.life_)) {
    o.ptr_ = nullptr;
    RecordForClone();
  }
  Ref& operator=(const Ref& o) {
    ptr_ = o.ptr_;
    life_ = o.life_;
    RecordForClone();
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    ptr_ = o.ptr_;
    life_ = std::move(o.life_);
    o.ptr_ = nullptr;
    RecordForClone();
    return *this;
  }
  ~Ref() {
    if (detail::ActiveClone()) detail::CloneForget(this);
  }

  T* Get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  void Reset() {
    ptr_ = nullptr;
    life_.reset();
  }

 private:
  void RecordForClone() {
    if (ptr_ && detail::ActiveClone()) detail::CloneRecord(this, &Ref::Fix);
  }
  static void Fix(void* self, detail::CloneContext& ctx) {
    auto* ref = static_cast<Ref*>(self);
    if (!ref->ptr_) return;
    Object* copy = detail::CloneLookup(ctx, static_cast<Object*>(ref->ptr_));
    if (!copy) return;
    if (T* typed = dynamic_cast<T*>(copy)) {
      ref->ptr_ = typed;
      ref->life_ = copy->LifeToken();
    }
  }

  T* ptr_ = nullptr;
  std::shared_ptr<detail::Life> life_;
};

// A component kept in a list outlives its scene object as a readable record.
template <class T>
using Record = std::shared_ptr<T>;

// ---------------------------------------------------------------------------------------------
// Inspector events and delegates

// An event whose listeners are bound by the scene's author. Raising it calls each listener in
// the order bound, with no arguments. A listener bound to a target is skipped once the target is
// destroyed, and copying the event with its object remaps the target like any reference.
class InspectorEvent {
 public:
  void AddListener(std::function<void()> call) { listeners_.push_back({nullptr, nullptr, std::move(call)}); }
  template <class T, class F>
  void AddListener(Ref<T> target, F call) {
    listeners_.push_back({Ref<Object>(target.Get()),
                          [c = std::move(call)](Object& o) {
                            if (auto* t = dynamic_cast<T*>(&o)) c(*t);
                          },
                          nullptr});
  }
  template <class T>
  void AddListener(T& target, void (T::*method)()) {
    AddListener(Ref<T>(&target), [method](T& t) { (t.*method)(); });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t ListenerCount() const { return listeners_.size(); }
  void Invoke() const;

 private:
  struct Listener {
    Ref<Object> target;
    std::function<void(Object&)> targetedCall;
    std::function<void()> plainCall;
  };
  std::vector<Listener> listeners_;
};

// A code-wired multicast callback. Handlers run in the order added; a handler added or removed
// while the delegate runs takes effect from the next call.
template <class... Args>
class Delegate {
 public:
  using Handle = uint64_t;
  Handle Add(std::function<void(Args...)> f) {
    handlers_.push_back({++next_, std::move(f)});
    return next_;
  }
  void Remove(Handle h) {
    std::erase_if(handlers_, [h](const Entry& e) { return e.handle == h; });
  }
  void Clear() { handlers_.clear(); }
  bool Empty() const { return handlers_.empty(); }
  size_t Count() const { return handlers_.size(); }
  void operator()(Args... args) const {
    auto copy = handlers_;
    for (auto& e : copy) e.f(args...);
  }

 private:
  struct Entry {
    Handle handle;
    std::function<void(Args...)> f;
  };
  std::vector<Entry> handlers_;
  Handle next_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Stepped routines

// The coroutine type of stepped routines. Write a routine as a member returning Routine and start
// it with Component::StartRoutine. The body runs at once up to its first wait.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;
  struct promise_type {
    uint32_t slot = 0;  // the engine's record of this run
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() { return std::exchange(h_, {}); }
  explicit operator bool() const { return static_cast<bool>(h_); }

 private:
  Handle h_;
};

enum class Clock { Scaled, Real };

// co_await WaitSeconds(s): resumes s seconds of scaled time after the routine's previous due
// moment. WaitRealSeconds uses the real clock; NextFrame waits one frame step.
struct WaitSeconds {
  explicit WaitSeconds(float s, Clock c = Clock::Scaled) : seconds(s), clock(c) {}
  float seconds;
  Clock clock;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitRealSeconds : WaitSeconds {
  explicit WaitRealSeconds(float s) : WaitSeconds(s, Clock::Real) {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// ---------------------------------------------------------------------------------------------
// Components

// Pointer and key input, stamped with the real-clock moment it happened.
struct InputEvent {
  enum class Kind { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp, Quit };
  Kind kind = Kind::PointerDown;
  double time = 0;  // real clock, seconds
  Vec2 position;    // canvas units for pointer events
  int pointerId = 0;
  int key = 0;
};

class Component : public Object, public std::enable_shared_from_this<Component> {
 public:
  Component() = default;
  Component(const Component& other);  // copies the enabled flag; life state starts afresh
  Component& operator=(const Component&) = delete;
  ~Component() override;

  SceneObject* GetSceneObject() const { return owner_; }  // nullptr once destroyed
  SceneObject& Owner() const { return *owner_; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Active in the hierarchy and enabled: the component receives updates and may run routines.
  bool IsActiveAndEnabled() const;
  bool IsCreated() const { return created_; }
  bool IsDestroyed() const { return destroyed_; }

  template <class T>
  T* GetComponent() const;
  template <class T>
  Record<T> RecordOf() {
    return std::dynamic_pointer_cast<T>(shared_from_this());
  }

  // Routines. A routine cannot start on an inactive or disabled component (a warning is logged).
  void StartRoutine(std::string name, Routine routine);
  // Starts a routine registered with DefineRoutine; an unknown name logs an error.
  void StartRoutine(const std::string& name);
  void DefineRoutine(std::string name, std::function<Routine()> factory);
  void StopRoutine(const std::string& name);  // every run with that name
  void StopAllRoutines();
  int RunningRoutineCount(const std::string& name = {}) const;

  // Timed calls: f runs `seconds` after now on the given clock, unless this component is destroyed
  // or CancelTimedCalls is called first.
  void CallAfter(float seconds, std::function<void()> f, Clock clock = Clock::Scaled);
  void CancelTimedCalls();

  // Life calls, in order: OnCreate, OnEnable, OnFirstFrame, Update..., OnDisable, OnDestroy.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnFirstFrame() {}
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Input delivered to the component of the element it hit (routed by the UI layer).
  virtual void OnInput(const InputEvent&) {}

 private:
  friend class SceneObject;
  friend class Engine;
  SceneObject* owner_ = nullptr;
  std::unordered_map<std::string, std::function<Routine()>> routineTable_;
  uint64_t order_ = 0;  // creation order
  bool enabled_ = true;
  bool created_ = false;
  bool firstFrameQueued_ = false;
  bool firstFrameDone_ = false;
  bool enableCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool destroyed_ = false;
  bool destroyPending_ = false;
  bool hasUpdate_ = false;
  bool queuedForCreation_ = false;
  int routineCount_ = 0;   // pending runs, so that stopping is free for components without any
  uint32_t timedGen_ = 0;  // bumped by CancelTimedCalls; older calls are dropped
  Component* (*cloneFn_)(const Component&) = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Scene objects

class SceneObject final : public Object {
 public:
  SceneObject(Engine& engine, std::string name);
  ~SceneObject() override;
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  Engine& GetEngine() const { return *engine_; }

  // Activity: the own flag, and active in the hierarchy only when every parent is active too.
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Tree.
  SceneObject* Parent() const { return parent_; }
  SceneObject& Root();
  const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children_; }
  size_t ChildCount() const { return children_.size(); }
  SceneObject* Child(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  // A direct child by name, or a path of names separated by '/'. nullptr when absent.
  SceneObject* FindChild(std::string_view nameOrPath) const;
  // Moves this object under `parent` (nullptr: to the top of the scene), last among its children.
  void SetParent(SceneObject* parent, bool keepWorldPlacement = false);
  bool IsTemplate() const;  // part of a registered template's stored tree

  // Placement.
  Vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  Quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q) { localRotation_ = q; }
  Vec3 LocalEulerAngles() const { return localRotation_.ToEuler(); }
  void SetLocalEulerAngles(Vec3 degrees) { localRotation_ = Quat::FromEuler(degrees); }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) { localScale_ = s; }
  Vec3 Position() const;  // world
  void SetPosition(Vec3 world);
  Quat Rotation() const;  // world
  void SetRotation(Quat world);
  Vec3 LossyScale() const;
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  // Components.
  template <class T, class... Args>
  T& AddComponent(Args&&... args);
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }

  // Survives scene loads; only a top-level object can (a child logs a warning).
  void SetSurviveSceneLoad(bool survive);
  bool SurvivesSceneLoad() const { return surviveLoad_; }
  bool IsDestroyPending() const { return destroyPending_; }

 private:
  friend class Engine;
  friend class Component;
  Component& Attach(std::shared_ptr<Component> c, bool hasUpdate, Component* (*cloneFn)(const Component&));

  Engine* engine_;
  std::string name_;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::shared_ptr<Component>> components_;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_{1, 1, 1};
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool surviveLoad_ = false;
  bool destroyPending_ = false;
  bool isTemplateStore_ = false;
  bool dying_ = false;
};

// ---------------------------------------------------------------------------------------------
// The engine

// Frame time of the current engine, read by game code.
struct Time {
  static float Delta();      // scaled seconds of the current step
  static float RealDelta();  // real seconds of the current step
  static double Now();       // scaled clock
  static double RealNow();   // real clock
  static float Scale();
  static void SetScale(float scale);
  static uint64_t Frame();  // number of the current step, from 1
};

enum class StepPhase { Tweens, ReactiveTimers, Physics };

class Engine {
 public:
  // The game's logic step: 1/1024 s is exact in binary floating point (see docs/engine.md).
  static constexpr double kFixedStep = 1.0 / 1024.0;

  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  static Engine& Current();
  static Engine* CurrentOrNull();
  void MakeCurrent();

  // Objects. A new object is active and, while no parent is given, at the top of the scene.
  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
  // Destroys the object and its children at the end of the frame, or `delay` scaled seconds later.
  void Destroy(SceneObject& object, float delay = 0);
  void Destroy(Component& component, float delay = 0);
  const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return roots_; }
  SceneObject* FindObject(std::string_view name) const;  // first match, depth first, active or not

  // While a build scope is open, added components are not created; closing the last scope creates
  // them in the order they were added, as a scene load does. Lets scene code set fields first.
  class BuildScope {
   public:
    explicit BuildScope(Engine& e);
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    Engine& engine_;
  };

  // Live copies: every component copies its inspector fields; references into the copied tree
  // point to the copies, references outside stay. The copy is placed under `parent`.
  SceneObject& Instantiate(const SceneObject& original, SceneObject* parent = nullptr);

  // Templates: a builder fills the template's root once, the first time the template is loaded.
  using TemplateBuilder = std::function<void(SceneObject& root)>;
  void RegisterTemplate(const std::string& name, TemplateBuilder builder);
  bool HasTemplate(const std::string& name) const;
  // The stored template tree (never active, never updated), or nullptr with a log line.
  SceneObject* LoadTemplate(const std::string& name);

  // Scenes: a builder creates the scene's objects. Loading takes effect at the end of the frame.
  using SceneBuilder = std::function<void(Engine&)>;
  void RegisterScene(const std::string& name, SceneBuilder builder);
  bool HasScene(const std::string& name) const;
  std::vector<std::string> SceneNames() const;
  // Inside a step the load happens at the end of the frame; outside a step, at once, unless it is
  // asked for by game code the engine is running (a life call, a routine, a scene or template
  // builder), which the load would pull the objects from under: then at the end of the next step.
  // An unknown name logs an error and returns false.
  bool LoadScene(const std::string& name);
  const std::string& ActiveSceneName() const { return activeScene_; }

  // Time.
  double Now() const { return scaledNow_; }
  double RealNow() const { return realNow_; }
  float Delta() const { return scaledDelta_; }
  float RealDelta() const { return realDelta_; }
  float TimeScale() const { return timeScale_; }
  bool SetTimeScale(float scale);  // rejects negative and non-finite scales with a log line
  uint64_t FrameCount() const { return frame_; }
  bool InStep() const { return inStep_; }

  // One frame step of `realSeconds`, in the fixed order: input, first-frame calls, updates, timed
  // calls and routines, tweens, physics, reactive timers, destruction and scene load. Rejects a zero,
  // negative or non-finite step with a log line and returns false.
  bool Step(double realSeconds = kFixedStep);
  // Steps until `seconds` of real time have passed; returns the number of steps. A negative or
  // non-finite length, a bad step, or more than 2^53 steps is rejected with a log line (0 steps).
  uint64_t Run(double seconds, double step = kFixedStep);

  // Input waits in a queue and is delivered at the start of the step its timestamp falls in.
  void PostInput(const InputEvent& event);
  void SetInputRouter(std::function<void(const InputEvent&)> router) { inputRouter_ = std::move(router); }
  // Facilities advanced by the step (the tweening library, the reactive timers).
  void SetPhaseHandler(StepPhase phase, std::function<void()> handler);
  // Called at the end of each step, after destruction; the audio null device and recorders use it.
  int AddEndOfStepHook(std::function<void()> hook);
  void RemoveEndOfStepHook(int token);

  RandomGenerator& RandomGen() { return random_; }

  // Routine bookkeeping, for the awaiters.
  void ScheduleWait(Routine::Handle h, double seconds, Clock clock);
  void ScheduleNextFrame(Routine::Handle h);
  size_t PendingRoutineCount() const;

 private:
  friend class SceneObject;
  friend class Component;
  struct RoutineSlot;
  struct Wake;
  struct TimedCall;

  void Register(SceneObject& object);
  void OnAttach(Component& c);
  void CreateComponent(Component& c);
  void Activate(SceneObject& object);
  void Deactivate(SceneObject& object);
  void RefreshActivity(SceneObject& object, bool parentActive);
  void EnableComponent(Component& c);
  void DisableComponent(Component& c);
  void DestroyNow(SceneObject& object);
  void DestroyComponentNow(Component& c);
  void RunDue(uint64_t frame);
  void ResumeSlot(uint32_t slot);
  void FinishSlot(uint32_t slot);
  void CancelRoutinesOf(Component& c, const std::string* name);
  void FlushDestruction();
  void DoSceneLoad(const std::string& name);
  void CloneTree(const SceneObject& original, SceneObject* parent, detail::CloneContext& ctx, SceneObject*& out);

  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::unique_ptr<SceneObject> templateStore_;
  std::unordered_map<std::string, TemplateBuilder> templateBuilders_;
  std::unordered_map<std::string, SceneObject*> loadedTemplates_;
  std::unordered_map<std::string, SceneBuilder> scenes_;
  std::string activeScene_;
  std::string pendingScene_;

  // Components in creation order; entries of destroyed components are nulled and compacted at the
  // end of the step.
  std::vector<Component*> updateList_;
  std::vector<Component*> firstFrameQueue_;
  std::vector<Component*> firstFrameRunning_;  // the queue taken by a step; kept for its capacity
  std::vector<Component*> deferredCreation_;
  int buildDepth_ = 0;
  uint64_t nextOrder_ = 0;

  struct PendingDestroy {
    Ref<Object> target;
    double due;
    bool isComponent;
  };
  std::vector<PendingDestroy> pendingDestroy_;

  std::vector<RoutineSlot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<Wake> scaledWakes_;  // min-heaps by due time, then sequence
  std::vector<Wake> realWakes_;
  std::vector<Wake> nextFrameWakes_;
  std::vector<TimedCall> timedCalls_;  // indexed by the wakes of the heaps above
  std::vector<int32_t> freeCalls_;
  uint64_t wakeSeq_ = 0;
  uint32_t runningSlot_ = 0;  // slot being resumed, 0 when none
  int callbackDepth_ = 0;     // game code the engine is running (life calls, routines, builders)

  std::vector<InputEvent> inputQueue_;
  std::vector<InputEvent> inputDue_;  // the events a step delivers; kept for its capacity
  std::function<void(const InputEvent&)> inputRouter_;
  std::function<void()> phaseHandlers_[3];  // by StepPhase
  std::vector<std::pair<int, std::function<void()>>> endOfStepHooks_;
  int nextHookToken_ = 0;

  double scaledNow_ = 0, realNow_ = 0;
  float scaledDelta_ = 0, realDelta_ = 0;
  float timeScale_ = 1;
  uint64_t frame_ = 0;
  bool inStep_ = false;
  bool tearingDown_ = false;
  RandomGenerator random_;
};

// ---------------------------------------------------------------------------------------------
// Template members

namespace detail {
template <class T>
constexpr bool OverridesUpdate() {
  return !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
}
template <class T>
Component* CloneAs(const Component& c) {
  if constexpr (std::is_copy_constructible_v<T>) {
    return new T(static_cast<const T&>(c));
  } else {
    return nullptr;
  }
}
}  // namespace detail

template <class T, class... Args>
T& SceneObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent takes a component type");
  auto c = std::make_shared<T>(std::forward<Args>(args)...);
  T& ref = *c;
  Attach(std::move(c), detail::OverridesUpdate<T>(), &detail::CloneAs<T>);
  return ref;
}

template <class T>
T* SceneObject::GetComponent() const {
  for (auto& c : components_)
    if (!c->IsDestroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (!c->IsDestroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_ && !IsTemplate()) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (auto& child : children_) {
    if (!includeInactive && !child->activeSelf_) continue;
    if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (auto* t = o->GetComponent<T>()) return t;
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return owner_ ? owner_->GetComponent<T>() : nullptr;
}

}  // namespace procession
