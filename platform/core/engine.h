#pragma once
// The engine: scene objects in trees, components with their life calls, the fixed-order frame step,
// two clocks, stepped routines and timed calls, object templates, live copies and scenes.
//
// Contents: Time (the current engine's clocks), StepPhase, Engine. Game code includes this header
// alone: it brings the log, the random generator, references, events, routines and scene objects.
//
// Everything runs on one thread. One Engine is current at a time (tests make their own); the
// static helpers (Time, Random, Log) read the current one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/events.h"
#include "platform/core/input_event.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/routine_scheduler.h"
#include "platform/core/scene_object.h"

namespace procession {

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
  // Moves on every time an object changes parent, which reorders the scene: caches of scene order
  // compare it.
  uint64_t ReparentCount() const { return reparentCount_; }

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
  // While set, decides the scaled time each step covers: called at the start of every step, after
  // the real clock has moved on, with the step's real length and the scaled length the time scale
  // gives; its result (negative or non-finite reads as 0) is the step's scaled delta. A run that
  // follows its music installs one (MusicClock); nullptr removes it.
  using ScaledClockGovernor = std::function<double(double realSeconds, double scaledSeconds)>;
  void SetScaledClockGovernor(ScaledClockGovernor governor) { governor_ = std::move(governor); }
  bool HasScaledClockGovernor() const { return static_cast<bool>(governor_); }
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
  // Called with every input event as it is delivered, just before the router sees it (a replay
  // recorder listens here). An observer must not post input or step the engine.
  int AddInputObserver(std::function<void(const InputEvent&)> observer);
  void RemoveInputObserver(int token);
  // Sets both clocks between steps, so a replay plays at the moments its run was recorded at. Waits
  // already pending keep their due moments. Rejected with a log line inside a step, or for a
  // negative or non-finite moment.
  bool SetClocks(double realNow, double scaledNow);
  // Facilities advanced by the step (the tweening library, the reactive timers).
  void SetPhaseHandler(StepPhase phase, std::function<void()> handler);
  // Called at the end of each step, after destruction; the audio null device and recorders use it.
  int AddEndOfStepHook(std::function<void()> hook);
  void RemoveEndOfStepHook(int token);

  RandomGenerator& RandomGen() { return random_; }

  // Routine runs started on this engine's components and not yet finished or stopped.
  size_t PendingRoutineCount() const { return routines_.PendingCount(); }

 private:
  friend class SceneObject;  // moves objects between parents and refreshes their activity
  friend class Component;    // enables, disables and schedules through the engine

  void OnAttach(Component& c);
  void CreateComponent(Component& c);
  void RefreshActivity(SceneObject& object, bool parentActive);
  void EnableComponent(Component& c);
  void DisableComponent(Component& c);
  void DestroyNow(SceneObject& object);
  void DestroyComponentNow(Component& c);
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
  uint64_t reparentCount_ = 0;

  struct PendingDestroy {
    Ref<Object> target;
    double due;
    bool isComponent;
  };
  std::vector<PendingDestroy> pendingDestroy_;

  RoutineScheduler routines_;
  int callbackDepth_ = 0;  // game code the engine is running (life calls, routines, builders)

  std::vector<InputEvent> inputQueue_;
  std::vector<InputEvent> inputDue_;  // the events a step delivers; kept for its capacity
  std::function<void(const InputEvent&)> inputRouter_;
  std::function<void()> phaseHandlers_[3];  // by StepPhase
  std::vector<std::pair<int, std::function<void()>>> endOfStepHooks_;
  ScaledClockGovernor governor_;
  int nextHookToken_ = 0;
  std::vector<std::pair<int, std::function<void(const InputEvent&)>>> inputObservers_;

  double scaledNow_ = 0, realNow_ = 0;
  float scaledDelta_ = 0, realDelta_ = 0;
  float timeScale_ = 1;
  uint64_t frame_ = 0;
  bool inStep_ = false;
  RandomGenerator random_;
};

}  // namespace procession
