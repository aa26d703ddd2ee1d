// Contents: Time; the engine's life and the current engine; objects, activity and build scopes;
// the routine hooks; the frame step; templates and scenes. Destruction is in engine_destroy.cpp,
// live copies in engine_clone.cpp.
#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/internal/engine_internal.h"

namespace procession {

using detail::CallbackScope;

namespace {
// Runs the scene: keeps the object trees, drives component life calls and advances both clocks in
// Step. Attaching a component or changing an object's activity leads to CreateComponent and
// EnableComponent, which feed the update list and first-frame queue that Step works through. An
// open BuildScope holds creation back in a shared list until the outermost scope closes. LoadScene
// loads at once only when neither a step nor game code is running; otherwise the name waits for
// the end of a step. The current-engine pointer decides which engine the static Time calls reach.
Engine* currentEngine = nullptr;
// The list finishes construction inside the first Engine constructor, so it is torn down after an
// engine with static storage, whose destructor still erases itself from it.
std::vector<Engine*>& LiveEngines() {
  static std::vector<Engine*> live;
  return live;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Time

float Time::Delta() { return Engine::Current().Delta(); }
float Time::RealDelta() { return Engine::Current().RealDelta(); }
double Time::Now() { return Engine::Current().Now(); }
double Time::RealNow() { return Engine::Current().RealNow(); }
float Time::Scale() { return Engine::Current().TimeScale(); }
void Time::SetScale(float scale) { Engine::Current().SetTimeScale(scale); }
uint64_t Time::Frame() { return Engine::Current().FrameCount(); }

// ---------------------------------------------------------------------------------------------
// Engine: objects and activity

Engine::Engine() {
  LiveEngines().push_back(this);
  currentEngine = this;
  templateStore_ = std::make_unique<SceneObject>(*this, "templates");
  // The flag makes RefreshActivity keep the store inactive and Destroy ignore it.
  templateStore_->isTemplateStore_ = true;
  templateStore_->activeSelf_ = false;
  // The body's waits and clock reads go to the current engine, so the owning one is current while a
  // routine runs, even when it is started between steps while another engine is current.
  routines_.SetHost({this, &currentEngine, &callbackDepth_});
}

Engine::~Engine() {
  Engine* saved = currentEngine;
  currentEngine = this;
  while (!roots_.empty()) DestroyNow(*roots_.back());
  while (!templateStore_->children_.empty()) DestroyNow(*templateStore_->children_.back());
  std::erase(LiveEngines(), this);
  // When the dying engine was current, the most recently created one still alive takes over; with
  // none left the pointer becomes null.
  if (saved == this) saved = LiveEngines().empty() ? nullptr : LiveEngines().back();
  currentEngine = saved;
}

Engine& Engine::Current() {
  if (!currentEngine) {
    // Game code may read the clock before any scene exists; give it a quiet default engine.
    static Engine fallback;
    return fallback;
  }
  return *currentEngine;
}

Engine* Engine::CurrentOrNull() { return currentEngine; }

void Engine::MakeCurrent() { currentEngine = this; }

SceneObject& Engine::CreateObject(std::string name, SceneObject* parent) {
  auto obj = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject& ref = *obj;
  ref.parent_ = parent;
  bool parentActive = parent ? parent->activeInHierarchy_ : true;
  ref.activeInHierarchy_ = parentActive && ref.activeSelf_;
  (parent ? parent->children_ : roots_).push_back(std::move(obj));
  return ref;
}

void Engine::OnAttach(Component& c) {
  if (!c.owner_->activeInHierarchy_) return;  // created at the object's first activation
  if (buildDepth_ > 0) {
    c.queuedForCreation_ = true;
    deferredCreation_.push_back(&c);
    return;
  }
  CreateComponent(c);
  // OnCreate may have disabled or destroyed the component or deactivated its object, so each
  // condition is read again before OnEnable.
  if (c.enabled_ && !c.destroyed_ && c.owner_ && c.owner_->activeInHierarchy_) EnableComponent(c);
}

void Engine::CreateComponent(Component& c) {
  // Set before OnCreate runs, so an activity change made inside it does not create the component a
  // second time.
  c.created_ = true;
  c.queuedForCreation_ = false;
  // Numbers grow by one per creation, so appending here keeps the update list in creation order,
  // and Step can sort first-frame calls by the same number.
  c.order_ = ++nextOrder_;
  if (c.hasUpdate_) updateList_.push_back(&c);
  CallbackScope callback(callbackDepth_);
  c.OnCreate();
}

void Engine::EnableComponent(Component& c) {
  if (c.enableCalled_ || c.destroyed_) return;
  c.enableCalled_ = true;
  if (!c.firstFrameQueued_ && !c.firstFrameDone_) {
    c.firstFrameQueued_ = true;
    firstFrameQueue_.push_back(&c);
  }
  CallbackScope callback(callbackDepth_);
  c.OnEnable();
}

void Engine::DisableComponent(Component& c) {
  if (!c.enableCalled_) return;
  c.enableCalled_ = false;
  CallbackScope callback(callbackDepth_);
  c.OnDisable();
}

void Engine::RefreshActivity(SceneObject& o, bool parentActive) {
  bool now = parentActive && o.activeSelf_ && !o.isTemplateStore_;
  // An unchanged state ends the walk, since children depend on their parent only through it. Under
  // an inactive parent, switching the object's own flag gives false both times, so no life call
  // follows.
  if (now == o.activeInHierarchy_) return;
  o.activeInHierarchy_ = now;
  // Index loops: life calls may add components or children.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (c.destroyed_) continue;
    if (now) {
      if (!o.activeInHierarchy_) break;  // a life call deactivated the object again
      if (!c.created_) {
        if (buildDepth_ > 0) {
          if (!c.queuedForCreation_) {
            c.queuedForCreation_ = true;
            deferredCreation_.push_back(&c);
          }
          continue;
        }
        CreateComponent(c);
      }
      if (c.enabled_ && o.activeInHierarchy_) EnableComponent(c);
    } else {
      if (o.activeInHierarchy_) break;
      DisableComponent(c);
      // Routines stop here even for a disabled component, for which DisableComponent returned at
      // once.
      if (c.routineCount_) routines_.Cancel(c, nullptr);
    }
  }
  // Passes the state as it stands after the life calls, not the one computed at the top, because a
  // call may have switched this object back.
  for (size_t i = 0; i < o.children_.size(); ++i) RefreshActivity(*o.children_[i], o.activeInHierarchy_);
}

Engine::BuildScope::BuildScope(Engine& e) : engine_(e) { ++engine_.buildDepth_; }

Engine::BuildScope::~BuildScope() {
  // With scopes nested two deep, the inner close takes the depth from 2 to 1 and returns; the
  // outer one reaches 0 and creates. From then on, components added by life calls to active
  // objects are created at once instead of joining the list.
  if (--engine_.buildDepth_ > 0) return;
  // Create in the order the components were added, as a scene load does.
  for (size_t i = 0; i < engine_.deferredCreation_.size(); ++i) {
    Component* c = engine_.deferredCreation_[i];
    // An entry may already be created when a life call opened and closed a scope of its own, which
    // works through the same list.
    if (!c || c->destroyed_ || c->created_ || !c->owner_) continue;
    c->queuedForCreation_ = false;
    // Left uncreated with its queued flag cleared, so RefreshActivity can create it when the
    // object becomes active.
    if (!c->owner_->activeInHierarchy_) continue;
    engine_.CreateComponent(*c);
    if (c->enabled_ && !c->destroyed_ && c->owner_ && c->owner_->activeInHierarchy_) engine_.EnableComponent(*c);
  }
  engine_.deferredCreation_.clear();
}

SceneObject* Engine::FindObject(std::string_view name) const {
  std::function<SceneObject*(SceneObject&)> find = [&](SceneObject& o) -> SceneObject* {
    if (o.Name() == name) return &o;
    for (auto& c : o.children_)
      if (auto* f = find(*c)) return f;
    return nullptr;
  };
  for (auto& r : roots_)
    if (auto* f = find(*r)) return f;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// ---------------------------------------------------------------------------------------------
// The frame step

bool Engine::SetTimeScale(float scale) {
  if (!std::isfinite(scale) || scale < 0) {
    Log::Error("Time scale " + std::to_string(scale) + " rejected: it must be a finite number of at least 0.");
    return false;
  }
  timeScale_ = scale;
  return true;
}

bool Engine::Step(double realSeconds) {
  if (!std::isfinite(realSeconds) || realSeconds <= 0) {
    Log::Error("Frame step of " + std::to_string(realSeconds) +
               " s rejected: a step must be a positive, finite number of seconds.");
    return false;
  }
  if (inStep_) {
    Log::Error("Engine::Step called from inside a step; ignored.");
    return false;
  }
  Engine* saved = currentEngine;
  currentEngine = this;
  inStep_ = true;
  ++frame_;
  realDelta_ = static_cast<float>(realSeconds);
  realNow_ += realSeconds;
  // At scale 0.5 a step of 1/1024 s moves the real clock by 1/1024 s and, with no governor, the
  // scaled one by 1/2048 s.
  double scaled = realSeconds * timeScale_;
  if (governor_) {
    scaled = governor_(realSeconds, scaled);
    if (!std::isfinite(scaled) || scaled < 0) scaled = 0;
  }
  scaledDelta_ = static_cast<float>(scaled);
  scaledNow_ += scaled;
  routines_.SetNow(scaledNow_, realNow_, frame_);

  // 1. Input whose moment falls at or before the end of this step, in time order.
  if (!inputQueue_.empty()) {
    // Stable, so events with equal timestamps keep the order they were posted in.
    std::stable_sort(inputQueue_.begin(), inputQueue_.end(), [](auto& a, auto& b) { return a.time < b.time; });
    size_t n = 0;
    while (n < inputQueue_.size() && inputQueue_[n].time <= realNow_) ++n;
    // Due events move to a list of their own before delivery, so one posted by the router joins
    // the queue and waits for a later step. With the real clock at 0.5, events at 0.4 and 0.5 go
    // out and one at 0.6 stays.
    inputDue_.assign(inputQueue_.begin(), inputQueue_.begin() + static_cast<long>(n));
    inputQueue_.erase(inputQueue_.begin(), inputQueue_.begin() + static_cast<long>(n));
    for (auto& ev : inputDue_) {
      for (size_t i = 0; i < inputObservers_.size(); ++i) inputObservers_[i].second(ev);
      if (inputRouter_) inputRouter_(ev);
    }
    inputDue_.clear();
  }

  // 2. First-frame calls of components created before this step, in creation order (they were
  // queued in the order they were enabled).
  if (!firstFrameQueue_.empty()) {
    std::vector<Component*>& queue = firstFrameRunning_;
    queue.swap(firstFrameQueue_);  // calls below may queue components for the next step
    // Enable order can differ from creation order, for example when an older component is enabled
    // after a younger one.
    std::sort(queue.begin(), queue.end(), [](const Component* a, const Component* b) { return a->order_ < b->order_; });
    for (size_t i = 0; i < queue.size(); ++i) {
      Component* c = queue[i];
      if (!c || c->destroyed_) continue;
      // Cleared even for a disabled component, because EnableComponent queues only when this flag
      // is down.
      c->firstFrameQueued_ = false;
      if (c->firstFrameDone_) continue;
      if (!c->enableCalled_) continue;  // queued again when next enabled
      c->firstFrameDone_ = true;
      c->OnFirstFrame();
    }
    queue.clear();
  }

  // 3. Updates in creation order. Components created during this loop start next step.
  for (size_t i = 0, n = updateList_.size(); i < n; ++i) {
    Component* c = updateList_[i];
    // Requiring the first-frame call here puts OnFirstFrame before the first Update. A component
    // first enabled during this loop waits for the next step.
    if (c->enableCalled_ && c->firstFrameDone_) c->Update();
  }

  // 4. Timed calls and routines.
  routines_.RunDue();

  // 5, 6, 7. Tweens, physics (after every mover of the frame, so kinematic bodies see where their
  // objects went), then reactive timers.
  for (StepPhase phase : {StepPhase::Tweens, StepPhase::Physics, StepPhase::ReactiveTimers})
    if (auto& handler = phaseHandlers_[static_cast<int>(phase)]) handler();

  // 8. Destruction, then a requested scene load.
  FlushDestruction();
  if (!pendingScene_.empty()) {
    // The request is emptied before loading, so a LoadScene from the new scene's builder or life
    // calls is kept for the next step rather than wiped.
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    DoSceneLoad(name);
  }
  // Lowered before the hooks, so a hook may call SetClocks; this engine is still current for them.
  inStep_ = false;
  for (size_t i = 0; i < endOfStepHooks_.size(); ++i) endOfStepHooks_[i].second();
  currentEngine = saved ? saved : this;
  return true;
}

uint64_t Engine::Run(double seconds, double step) {
  if (!std::isfinite(seconds) || seconds < 0 || !std::isfinite(step) || step <= 0) {
    Log::Error("Run rejected: the length must be finite and at least 0, the step positive and finite.");
    return 0;
  }
  // Rounds up so the last step covers a remainder: 2.5 steps become 3. The small subtraction
  // absorbs division error, so 3.0000000000000004 gives 3 rather than 4.
  const double count = std::ceil(seconds / step - 1e-9);
  if (!(count <= 9007199254740992.0)) {  // 2^53: beyond it the count is neither exact nor ever reached
    Log::Error("Run rejected: " + std::to_string(seconds) + " s in steps of " + std::to_string(step) +
               " s is more steps than can be counted.");
    return 0;
  }
  uint64_t steps = static_cast<uint64_t>(count);
  for (uint64_t i = 0; i < steps; ++i) Step(step);
  return steps;
}

void Engine::PostInput(const InputEvent& event) { inputQueue_.push_back(event); }

void Engine::SetPhaseHandler(StepPhase phase, std::function<void()> handler) {
  phaseHandlers_[static_cast<int>(phase)] = std::move(handler);
}

int Engine::AddEndOfStepHook(std::function<void()> hook) {
  // Hooks and input observers draw tokens from one counter starting at 1, so the two kinds do not
  // share a token.
  endOfStepHooks_.emplace_back(++nextHookToken_, std::move(hook));
  return nextHookToken_;
}

int Engine::AddInputObserver(std::function<void(const InputEvent&)> observer) {
  inputObservers_.emplace_back(++nextHookToken_, std::move(observer));
  return nextHookToken_;
}

void Engine::RemoveInputObserver(int token) {
  std::erase_if(inputObservers_, [token](auto& e) { return e.first == token; });
}

bool Engine::SetClocks(double realNow, double scaledNow) {
  if (inStep_) {
    Log::Error("Engine::SetClocks called from inside a step; ignored.");
    return false;
  }
  if (!std::isfinite(realNow) || !std::isfinite(scaledNow) || realNow < 0 || scaledNow < 0) {
    Log::Error("Engine::SetClocks: the clocks take finite moments of at least 0; ignored.");
    return false;
  }
  // Frame number and deltas keep their values, and the scheduler receives the new clocks only with
  // the next Step.
  realNow_ = realNow;
  scaledNow_ = scaledNow;
  return true;
}

void Engine::RemoveEndOfStepHook(int token) {
  std::erase_if(endOfStepHooks_, [token](auto& e) { return e.first == token; });
}

// ---------------------------------------------------------------------------------------------
// Templates and scenes

void Engine::RegisterTemplate(const std::string& name, TemplateBuilder builder) {
  templateBuilders_[name] = std::move(builder);
  if (auto it = loadedTemplates_.find(name); it != loadedTemplates_.end()) {
    SceneObject* old = it->second;
    // The entry goes first because DestroyNow prunes this same map, which could leave the iterator
    // dangling. The next LoadTemplate then runs the new builder.
    loadedTemplates_.erase(it);
    if (old->IsAlive()) DestroyNow(*old);
  }
}

bool Engine::HasTemplate(const std::string& name) const { return templateBuilders_.count(name) != 0; }

SceneObject* Engine::LoadTemplate(const std::string& name) {
  if (auto it = loadedTemplates_.find(name); it != loadedTemplates_.end() && it->second->IsAlive()) return it->second;
  auto b = templateBuilders_.find(name);
  if (b == templateBuilders_.end()) {
    Log::Error("No object template named \"" + name + "\" is registered.");
    return nullptr;
  }
  SceneObject& root = CreateObject(name, templateStore_.get());
  CallbackScope callback(callbackDepth_);
  b->second(root);
  loadedTemplates_[name] = &root;
  return &root;
}

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) { scenes_[name] = std::move(builder); }

bool Engine::HasScene(const std::string& name) const { return scenes_.count(name) != 0; }

std::vector<std::string> Engine::SceneNames() const {
  std::vector<std::string> names;
  for (auto& [n, b] : scenes_) names.push_back(n);
  std::sort(names.begin(), names.end());
  return names;
}

bool Engine::LoadScene(const std::string& name) {
  if (!HasScene(name)) {
    Log::Error("No scene named \"" + name + "\" is registered.");
    return false;
  }
  // A second request before the load replaces the first, so the last name wins.
  if (inStep_ || callbackDepth_ > 0)
    pendingScene_ = name;
  else
    DoSceneLoad(name);
  return true;
}

void Engine::DoSceneLoad(const std::string& name) {
  auto it = scenes_.find(name);
  if (it == scenes_.end()) return;
  CallbackScope callback(callbackDepth_);
  for (size_t i = roots_.size(); i-- > 0;) {
    // One destruction can remove further roots through its life calls, so the index is checked
    // against the current size.
    if (i >= roots_.size()) continue;
    if (!roots_[i]->surviveLoad_) DestroyNow(*roots_[i]);
  }
  std::erase_if(pendingDestroy_, [](const PendingDestroy& p) { return !p.target; });
  activeScene_ = name;
  // Declared after the callback scope and so closed before it: components are created once the
  // builder has returned, and a LoadScene from their life calls is still deferred.
  BuildScope scope(*this);
  it->second(*this);
}

}  // namespace procession
