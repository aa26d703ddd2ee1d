/*
 * Runs a tree of scene objects and their components through the stages of a frame. Parents own
 * their children, the engine owns the roots, and templates sit under an inactive store. Attaching
 * or activating leads to creation, then enabling, which queues the first-frame call that must come
 * before updates. Routines live in numbered slots: a wait leaves a wake record with slot and
 * generation, and RunDue resumes the routine if both still match. Scene loads asked for during a
 * step, and objects passed to Destroy, wait for the end of a step, while DestroyNow acts at once.
 */
#include "platform/engine.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

namespace procession {

namespace {
// The engine that Time calls and routine waits act on. Step and ResumeSlot put themselves in for
// their duration and then restore the former one, so several engines can live side by side.
Engine* currentEngine = nullptr;
// In order of construction, so that a current engine being destroyed can hand over to the newest
// one left. The Engine constructor touches this static, so it also outlives an engine with static
// lifetime.
std::vector<Engine*>& LiveEngines() {
  static std::vector<Engine*> live;
  return live;
}

std::string Describe(const Component& c) {
  const SceneObject* o = c.GetSceneObject();
  return o ? "'" + o->Name() + "'" : std::string("a destroyed object");
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Live-copy bookkeeping

namespace detail {
// State of one Instantiate call: the copy made for each original object or component, and the
// reference fields, keyed by address, that must be redirected once all copies exist.
class CloneContext {
 public:
  std::unordered_map<const Object*, Object*> copies;
  std::unordered_map<void*, void (*)(void*, CloneContext&)> refs;
  // Runs after the last component is copied, so a reference to a component that came later in the
  // tree is found as well.
  void FixAll() {
    // Fix in a stable order is not needed: each reference is fixed independently.
    for (auto& [ref, fix] : refs) fix(ref, *this);
    refs.clear();
  }
};
// Keyed by the address of the reference, so recording it again replaces the earlier fixer. Needs
// `activeClone` to be set, which Instantiate does while it copies components.
void CloneRecord(void* ref, void (*fix)(void*, CloneContext&)) { activeClone->refs[ref] = fix; }
// For a reference that goes away before FixAll, which would otherwise hand its stale address to
// the fixer.
void CloneForget(void* ref) { activeClone->refs.erase(ref); }
// Null tells the caller that the target was not part of the copied tree.
Object* CloneLookup(CloneContext& ctx, Object* original) {
  auto it = ctx.copies.find(original);
  return it == ctx.copies.end() ? nullptr : it->second;
}
}  // namespace detail

// The life record can outlast the object: a timed call holds it and checks `alive` before it
// touches its owner.
Object::~Object() { life_->alive = false; }

void InspectorEvent::Invoke() const {
  // Listeners may rebind this event or destroy targets: run over a snapshot.
  auto snapshot = listeners_;
  for (auto& l : snapshot) {
    // The target is looked up at its turn, so a listener whose target was destroyed by an earlier
    // one of the same run is skipped.
    if (l.plainCall) {
      l.plainCall();
    } else if (Object* o = l.target.Get()) {
      l.targetedCall(*o);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Routine records

struct Engine::RoutineSlot {
  // The slot owns the coroutine frame; FinishSlot or the engine's destructor destroys it.
  Routine::Handle handle;
  Component* owner = nullptr;
  std::string name;
  // Raised whenever the slot is freed. A wake left behind with slot 3 and generation 1 is ignored
  // once slot 3 has moved on to generation 2.
  uint32_t gen = 1;
  bool inUse = false;
  // True while the body is executing, when its frame must not be destroyed. Cancelling then only
  // sets `cancelled`, and ResumeSlot frees the slot afterwards.
  bool running = false;
  bool cancelled = false;
  bool anchored = false;  // `anchor` is the previous due moment on `anchorClock`
  Clock anchorClock = Clock::Scaled;
  double anchor = 0;
};

// An entry of one of the two clock heaps or of the next-frame list. Cancelling leaves these
// records in place; RunDue drops the stale ones when their turn comes.
struct Engine::Wake {
  double due;
  uint64_t seq;
  uint64_t frame;  // frame the wait began in; never resumed in that frame
  uint32_t slot;   // routine slot, or 0 for a timed call
  uint32_t gen;
  int32_t call;  // index into timedCalls_ when slot is 0
};

// A pending CallAfter. `gen` holds the owner's timed generation at the moment of the request, so
// CancelTimedCalls can make it stale without searching the heaps.
struct Engine::TimedCall {
  std::shared_ptr<detail::Life> life;
  Component* owner = nullptr;
  uint32_t gen = 0;
  std::function<void()> f;
  bool inUse = false;
};

namespace {
// Held while the engine runs game code (life calls, routines, builders): a scene load asked for
// meanwhile would free objects that code is still using, so it waits for the end of a step.
struct CallbackScope {
  explicit CallbackScope(int& depth) : depth_(depth) { ++depth_; }
  ~CallbackScope() { --depth_; }
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;
  int& depth_;
};

// The standard heap functions keep the greatest element at the front, so comparing by "later" puts
// the earliest wake there. Two wakes due at 2.0 with `seq` 5 and 6 come out as 5, then 6.
struct WakeLater {
  template <class W>
  bool operator()(const W& a, const W& b) const {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  }
};
}  // namespace

// The exception goes no further, so the step that resumed the routine carries on with the rest of
// the frame.
void Routine::promise_type::unhandled_exception() {
  Log::Error("A stepped routine ended with an exception; it is stopped.");
}

// The current engine is the one running this body, because ResumeSlot makes it so before resuming.
void WaitSeconds::await_suspend(Routine::Handle h) const { Engine::Current().ScheduleWait(h, seconds, clock); }
void NextFrame::await_suspend(Routine::Handle h) const { Engine::Current().ScheduleNextFrame(h); }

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
// Components

Component::Component(const Component& other)
    : Object(other), std::enable_shared_from_this<Component>(), enabled_(other.enabled_) {}

Component::~Component() = default;

// The flag is stored in any case, but the life calls follow only for a created component on an
// active object. Otherwise the flag is read later, at creation or activation.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!owner_ || destroyed_ || !created_ || !owner_->activeInHierarchy_) return;
  if (enabled)
    owner_->engine_->EnableComponent(*this);
  else
    owner_->engine_->DisableComponent(*this);
}

// `enableCalled_` decides, not `enabled_`. EnableComponent sets it before OnEnable, so that call
// may already start routines; DisableComponent clears it before OnDisable, where they are refused.
bool Component::IsActiveAndEnabled() const { return owner_ && !destroyed_ && enableCalled_; }

// Puts the routine in a slot and runs it at once up to its first wait, before returning. Routines
// of the same name may run side by side.
void Component::StartRoutine(std::string name, Routine routine) {
  if (!routine) return;
  if (!IsActiveAndEnabled()) {
    Log::Warning("Routine '" + name + "' could not start: the component on " + Describe(*this) +
                 " is inactive or disabled.");
    return;  // the routine's frame is released with `routine`
  }
  Engine& e = *owner_->engine_;
  uint32_t index;
  // A reused slot keeps the generation that FinishSlot raised, so wakes of its former routine stay
  // stale.
  if (!e.freeSlots_.empty()) {
    index = e.freeSlots_.back();
    e.freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(e.slots_.size());
    e.slots_.emplace_back();
  }
  auto& s = e.slots_[index];
  s.handle = routine.Release();
  // A wait receives only the handle, so the promise carries the slot number back to the engine.
  s.handle.promise().slot = index;
  s.owner = this;
  s.name = std::move(name);
  s.inUse = true;
  s.running = false;
  s.cancelled = false;
  // The routine's timeline begins now, so a first wait on the scaled clock counts from this
  // moment.
  s.anchored = true;
  s.anchorClock = Clock::Scaled;
  s.anchor = e.scaledNow_;
  // Counted before resuming, because a body that ends without waiting has the count lowered again
  // inside ResumeSlot.
  ++routineCount_;
  // `s` must not be used after this, since the body may start further routines and make the slot
  // table grow.
  e.ResumeSlot(index);
}

void Component::StartRoutine(const std::string& name) {
  auto it = routineTable_.find(name);
  if (it == routineTable_.end()) {
    Log::Error("No routine named '" + name + "' is defined on the component on " + Describe(*this) + ".");
    return;
  }
  // The factory makes a new coroutine for each start, as one that has run to its end cannot be run
  // again.
  StartRoutine(name, it->second());
}

void Component::DefineRoutine(std::string name, std::function<Routine()> factory) {
  routineTable_[std::move(name)] = std::move(factory);
}

// A count of zero spares the scan over the slots of the whole engine.
void Component::StopRoutine(const std::string& name) {
  if (owner_ && routineCount_) owner_->engine_->CancelRoutinesOf(*this, &name);
}

void Component::StopAllRoutines() {
  if (owner_ && routineCount_) owner_->engine_->CancelRoutinesOf(*this, nullptr);
}

int Component::RunningRoutineCount(const std::string& name) const {
  if (!owner_ || !routineCount_) return 0;
  // Cancelling lowers this count at once, so a routine that is cancelled but has not yet suspended
  // is left out, as in the loop below.
  if (name.empty()) return routineCount_;
  int n = 0;
  for (auto& s : owner_->engine_->slots_)
    if (s.inUse && !s.cancelled && s.owner == this && s.name == name) ++n;
  return n;
}

// Ties the call to the component's life and timed generation, not to its being enabled: disabling
// the component does not stop it. Even with a zero or negative delay the call waits for a later
// step, because the wake carries the current frame number.
void Component::CallAfter(float seconds, std::function<void()> f, Clock clock) {
  if (!owner_ || destroyed_ || !f) return;
  Engine& e = *owner_->engine_;
  if (!std::isfinite(seconds)) {
    Log::Error("A timed call on " + Describe(*this) + " asked for a non-finite delay; it runs at the next step.");
    seconds = 0;
  }
  int32_t index;
  if (!e.freeCalls_.empty()) {
    index = e.freeCalls_.back();
    e.freeCalls_.pop_back();
  } else {
    index = static_cast<int32_t>(e.timedCalls_.size());
    e.timedCalls_.emplace_back();
  }
  auto& call = e.timedCalls_[index];
  call = {LifeToken(), this, timedGen_, std::move(f), true};
  auto& heap = clock == Clock::Scaled ? e.scaledWakes_ : e.realWakes_;
  double now = clock == Clock::Scaled ? e.scaledNow_ : e.realNow_;
  // Slot 0 marks this as a timed call, so RunDue reads the last field as an index into
  // `timedCalls_`.
  heap.push_back({now + seconds, ++e.wakeSeq_, e.frame_, 0, 0, index});
  std::push_heap(heap.begin(), heap.end(), WakeLater{});
}

// Calls already queued carry the old generation and are dropped when due; calls requested after
// this carry the new one and run.
void Component::CancelTimedCalls() { ++timedGen_; }

// ---------------------------------------------------------------------------------------------
// Scene objects

SceneObject::SceneObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

// Stops just below the template store, so inside a template the result is that template's top
// object.
SceneObject& SceneObject::Root() {
  SceneObject* o = this;
  while (o->parent_ && !o->parent_->isTemplateStore_) o = o->parent_;
  return *o;
}

bool SceneObject::IsTemplate() const {
  const SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->isTemplateStore_;
}

// Under an inactive parent only the object's own flag changes, without life calls; it takes effect
// when the parent is activated.
void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active || dying_) return;
  activeSelf_ = active;
  // An object without a parent is treated as having an active one, except for the template store.
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : !isTemplateStore_;
  engine_->RefreshActivity(*this, parentActive);
}

// Follows a path such as "arm/hand" one level per part: the child "arm", then "hand" inside it.
// Among siblings of the same name the first is taken, and the others are not tried if the rest of
// the path fails. An empty path gives null, and one trailing slash makes no difference.
SceneObject* SceneObject::FindChild(std::string_view path) const {
  const SceneObject* o = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (auto& c : o->children_)
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    o = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return o == this ? nullptr : const_cast<SceneObject*>(o);
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorldPlacement) {
  if (parent == parent_ || dying_) return;
  // The walk starts at the new parent itself, so making an object its own parent is refused too.
  // Either case would form a ring that is cut off from the roots.
  for (SceneObject* p = parent; p; p = p->parent_)
    if (p == this) {
      Log::Error("'" + name_ + "' cannot become a child of its own descendant '" + parent->name_ + "'.");
      return;
    }
  // Taken before the move, as both values depend on the old chain of parents.
  Vec3 worldPos = Position();
  Quat worldRot = Rotation();
  auto& from = parent_ ? parent_->children_ : engine_->roots_;
  auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
  // Holds the object while it is in neither list, so erasing the emptied entry does not free it.
  std::unique_ptr<SceneObject> self = std::move(*it);
  from.erase(it);
  parent_ = parent;
  if (parent && surviveLoad_) {
    Log::Warning("'" + name_ + "' no longer survives scene loads: only top-level objects do.");
    surviveLoad_ = false;
  }
  (parent ? parent->children_ : engine_->roots_).push_back(std::move(self));
  // Only position and rotation are kept; the local scale stays as it is, so the apparent size can
  // change with the new parent.
  if (keepWorldPlacement) {
    SetPosition(worldPos);
    SetRotation(worldRot);
  }
  // Comes last because it may run life calls, which should see the new parent and placement.
  engine_->RefreshActivity(*this, parent ? parent->activeInHierarchy_ : true);
}

// Applies scale, rotation and offset in that order, then passes the result up through the parents.
// With scale 2, no rotation and offset (10, 0, 0), the point (1, 0, 0) becomes (12, 0, 0).
Vec3 SceneObject::TransformPoint(Vec3 p) const {
  Vec3 q = localPosition_ + localRotation_.Rotate(localScale_.Scaled(p));
  return parent_ ? parent_->TransformPoint(q) : q;
}

// Undoes TransformPoint in reverse, starting from the topmost parent: (12, 0, 0) in the example
// there becomes (2, 0, 0), then (1, 0, 0).
Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
  Vec3 q = parent_ ? parent_->InverseTransformPoint(world) : world;
  Vec3 r = localRotation_.Inverse().Rotate(q - localPosition_);
  // An axis scaled to zero has no inverse; it gives 0 instead of infinity or NaN, which would
  // spread into stored positions.
  auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {div(r.x, localScale_.x), div(r.y, localScale_.y), div(r.z, localScale_.z)};
}

Vec3 SceneObject::Position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void SceneObject::SetPosition(Vec3 world) { localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world; }

Quat SceneObject::Rotation() const { return parent_ ? parent_->Rotation() * localRotation_ : localRotation_; }

// The inverse goes on the left because Rotation multiplies the parent's rotation from the left.
void SceneObject::SetRotation(Quat world) { localRotation_ = parent_ ? parent_->Rotation().Inverse() * world : world; }

// Multiplies axis by axis and ignores rotation, so below an unevenly scaled parent a rotated child
// gets only an approximate value.
Vec3 SceneObject::LossyScale() const { return parent_ ? parent_->LossyScale().Scaled(localScale_) : localScale_; }

// A scene load looks at this flag on the roots alone, so on a child it would have no effect.
void SceneObject::SetSurviveSceneLoad(bool survive) {
  if (survive && parent_) {
    Log::Warning("'" + name_ + "' cannot survive scene loads: only top-level objects can.");
    return;
  }
  surviveLoad_ = survive;
}

// Owner and flags are set before OnAttach, which may run OnCreate and OnEnable straight away.
Component& SceneObject::Attach(std::shared_ptr<Component> c, bool hasUpdate, Component* (*cloneFn)(const Component&)) {
  c->owner_ = this;
  c->hasUpdate_ = hasUpdate;
  c->cloneFn_ = cloneFn;
  Component& ref = *c;
  components_.push_back(std::move(c));
  engine_->OnAttach(ref);
  return ref;
}

// ---------------------------------------------------------------------------------------------
// Engine: objects and activity

Engine::Engine() {
  LiveEngines().push_back(this);
  currentEngine = this;
  templateStore_ = std::make_unique<SceneObject>(*this, "templates");
  templateStore_->isTemplateStore_ = true;
  templateStore_->activeSelf_ = false;
  slots_.emplace_back();  // slot 0 means "no routine"
}

Engine::~Engine() {
  tearingDown_ = true;
  Engine* saved = currentEngine;
  // Destroyed calls may read the clock or start waits, so they must find this engine as the
  // current one.
  currentEngine = this;
  while (!roots_.empty()) DestroyNow(*roots_.back());
  while (!templateStore_->children_.empty()) DestroyNow(*templateStore_->children_.back());
  for (auto& s : slots_)
    if (s.inUse && s.handle) s.handle.destroy();
  std::erase(LiveEngines(), this);
  // If this engine was the current one, the newest of those left takes over, or none.
  if (saved == this) saved = LiveEngines().empty() ? nullptr : LiveEngines().back();
  currentEngine = saved;
}

Engine& Engine::Current() {
  // Constructing the fallback also makes it current, so later calls find it without coming through
  // here.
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
  // Activity can be set directly, without life calls, as the new object has no components or
  // children yet.
  ref.activeInHierarchy_ = parentActive && ref.activeSelf_;
  (parent ? parent->children_ : roots_).push_back(std::move(obj));
  return ref;
}

void Engine::OnAttach(Component& c) {
  if (!c.owner_->activeInHierarchy_) return;  // created at the object's first activation
  // Within a build scope creation waits for the outermost scope to close, so that OnCreate finds
  // the finished tree.
  if (buildDepth_ > 0) {
    c.queuedForCreation_ = true;
    deferredCreation_.push_back(&c);
    return;
  }
  CreateComponent(c);
  // Tested after OnCreate, which may have disabled or destroyed the component or deactivated its
  // object.
  if (c.enabled_ && !c.destroyed_ && c.owner_ && c.owner_->activeInHierarchy_) EnableComponent(c);
}

// The order number and the place in the update list are given out before OnCreate, so components
// attached from within that call come after this one.
void Engine::CreateComponent(Component& c) {
  c.created_ = true;
  c.queuedForCreation_ = false;
  c.order_ = ++nextOrder_;
  if (c.hasUpdate_) updateList_.push_back(&c);
  CallbackScope callback(callbackDepth_);
  c.OnCreate();
}

void Engine::EnableComponent(Component& c) {
  if (c.enableCalled_ || c.destroyed_) return;
  c.enableCalled_ = true;
  // The two flags keep a component that is switched off and on from being queued twice, or again
  // after its first-frame call has run.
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

// Brings an object and its subtree in line with its parent. If the effective state does not change
// the walk ends here, because the children depend on what lies above only through this object.
void Engine::RefreshActivity(SceneObject& o, bool parentActive) {
  bool now = parentActive && o.activeSelf_ && !o.isTemplateStore_;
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
      // Routines end when the object is deactivated and are not taken up again later. Switching
      // off only the component through SetEnabled leaves them running.
      if (c.routineCount_) CancelRoutinesOf(c, nullptr);
    }
  }
  // Passes on the object's present flag, not `now`, because a life call above may have changed it.
  for (size_t i = 0; i < o.children_.size(); ++i) RefreshActivity(*o.children_[i], o.activeInHierarchy_);
}

// Scopes nest by count. An Instantiate inside a scene builder therefore leaves its creations to
// the scene's own scope.
Engine::BuildScope::BuildScope(Engine& e) : engine_(e) { ++engine_.buildDepth_; }

Engine::BuildScope::~BuildScope() {
  if (--engine_.buildDepth_ > 0) return;
  // Create in the order the components were added, as a scene load does.
  for (size_t i = 0; i < engine_.deferredCreation_.size(); ++i) {
    Component* c = engine_.deferredCreation_[i];
    // Life calls of earlier entries may have destroyed this component, or created it by activating
    // its object.
    if (!c || c->destroyed_ || c->created_ || !c->owner_) continue;
    c->queuedForCreation_ = false;
    // Not lost: RefreshActivity creates the component when its object is next activated.
    if (!c->owner_->activeInHierarchy_) continue;
    engine_.CreateComponent(*c);
    if (c->enabled_ && !c->destroyed_ && c->owner_ && c->owner_->activeInHierarchy_) engine_.EnableComponent(*c);
  }
  engine_.deferredCreation_.clear();
}

// Searches depth first, testing an object before its children, and returns the first match.
// Inactive objects are found too; templates are not, as their store is not among the roots.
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
// Destruction

void Engine::Destroy(SceneObject& object, float delay) {
  if (object.isTemplateStore_) return;
  if (!std::isfinite(delay)) {
    Log::Error("Destroy of '" + object.Name() +
               "' asked for a non-finite delay; it is destroyed at the end of the frame.");
    delay = 0;
  }
  object.destroyPending_ = true;
  // Only records the request. The delay runs on the scaled clock, so a time scale of 0 holds it
  // back, and a negative delay counts as none. The reference lets the request lapse if the object
  // is gone by then.
  pendingDestroy_.push_back({Ref<Object>(&object), scaledNow_ + std::max(0.0f, delay), false});
}

void Engine::Destroy(Component& component, float delay) {
  if (!std::isfinite(delay)) {
    Log::Error("Destroy of a component on " + Describe(component) +
               " asked for a non-finite delay; it is destroyed at the end of the frame.");
    delay = 0;
  }
  component.destroyPending_ = true;
  pendingDestroy_.push_back({Ref<Object>(&component), scaledNow_ + std::max(0.0f, delay), true});
}

// Destroys the subtree at once, but frees it only after the calls are made, so OnDisable and
// OnDestroy can still reach the other objects in it.
void Engine::DestroyNow(SceneObject& root) {
  // A destroyed call may ask for the same tree, or a part of it, to be destroyed again; that
  // request ends here.
  if (root.dying_) return;
  CallbackScope callback(callbackDepth_);
  std::vector<SceneObject*> tree;
  std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
    o.dying_ = true;
    tree.push_back(&o);
    for (auto& c : o.children_) collect(*c);
  };
  collect(root);
  // Disabled calls for the whole tree first, then destroyed calls, parents before children. The
  // calls may add objects or components to the tree; those are freed with it, so further rounds
  // give them the same calls.
  for (;;) {
    // Picks up children added by the calls of the last round. `tree` grows during the walk, so
    // indices are used here instead of iterators.
    for (size_t k = 0; k < tree.size(); ++k)
      for (size_t i = 0; i < tree[k]->children_.size(); ++i)
        if (!tree[k]->children_[i]->dying_) collect(*tree[k]->children_[i]);
    bool pending = false;
    for (SceneObject* o : tree)
      for (auto& c : o->components_) pending |= !c->destroyed_;
    if (!pending) break;
    for (size_t k = 0; k < tree.size(); ++k)
      for (size_t i = 0; i < tree[k]->components_.size(); ++i) {
        Component& c = *tree[k]->components_[i];
        DisableComponent(c);
        if (c.routineCount_) CancelRoutinesOf(c, nullptr);
      }
    for (size_t k = 0; k < tree.size(); ++k)
      for (size_t i = 0; i < tree[k]->components_.size(); ++i) {
        Component& c = *tree[k]->components_[i];
        if (c.destroyed_) continue;
        DisableComponent(c);  // added by an earlier destroyed call of this round
        // Set before OnDestroy, so a call that leads back to this component does not destroy it a
        // second time.
        c.destroyed_ = true;
        // A component whose object was never active was not created, and so gets no destroyed
        // call.
        if (c.created_) c.OnDestroy();
        if (c.routineCount_) CancelRoutinesOf(c, nullptr);
      }
  }
  for (SceneObject* o : tree) {
    for (auto& c : o->components_) {
      c->destroyed_ = true;
      c->enableCalled_ = false;
      c->MarkDead();
      // Other code may still hold the component through a shared pointer, and it must not point to
      // an object about to be freed.
      c->owner_ = nullptr;
    }
    o->MarkDead();
  }
  std::erase_if(updateList_, [](Component* c) { return c->destroyed_; });
  std::erase_if(firstFrameQueue_, [](Component* c) { return c->destroyed_; });
  std::erase_if(deferredCreation_, [](Component* c) { return c->destroyed_; });
  // Templates destroyed with this tree are dropped while their pointers can still be read;
  // LoadTemplate builds them again on request.
  for (auto it = loadedTemplates_.begin(); it != loadedTemplates_.end();)
    it = it->second->IsAlive() ? std::next(it) : loadedTemplates_.erase(it);
  auto& siblings = root.parent_ ? root.parent_->children_ : roots_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& p) { return p.get() == &root; });
  if (it != siblings.end()) siblings.erase(it);  // frees the tree; records keep their components
}

void Engine::DestroyComponentNow(Component& c) {
  if (c.destroyed_ || !c.owner_) return;
  CallbackScope callback(callbackDepth_);
  // Kept because `owner_` is cleared before the component is taken out of the object's list.
  SceneObject* o = c.owner_;
  DisableComponent(c);
  if (c.routineCount_) CancelRoutinesOf(c, nullptr);
  c.destroyed_ = true;
  if (c.created_) c.OnDestroy();
  if (c.routineCount_) CancelRoutinesOf(c, nullptr);
  c.enableCalled_ = false;
  c.MarkDead();
  c.owner_ = nullptr;
  std::erase(updateList_, &c);
  std::erase(firstFrameQueue_, &c);
  std::erase(deferredCreation_, &c);
  auto it = std::find_if(o->components_.begin(), o->components_.end(), [&](auto& p) { return p.get() == &c; });
  if (it != o->components_.end()) o->components_.erase(it);
}

void Engine::FlushDestruction() {
  // Destroyed calls may destroy more; keep going until nothing due is left.
  bool progress = true;
  while (progress) {
    progress = false;
    for (size_t i = 0; i < pendingDestroy_.size(); ++i) {
      if (pendingDestroy_[i].due > scaledNow_) continue;
      // Moved out and erased before acting, since the calls below may add requests and so move the
      // entries of the list.
      PendingDestroy p = std::move(pendingDestroy_[i]);
      pendingDestroy_.erase(pendingDestroy_.begin() + static_cast<long>(i));
      // Makes up for the erased entry. At index 0 the unsigned value wraps around, and the loop's
      // increment brings it back to 0.
      --i;
      Object* target = p.target.Get();
      if (!target) continue;
      progress = true;
      if (p.isComponent)
        DestroyComponentNow(*static_cast<Component*>(target));
      else
        DestroyNow(*static_cast<SceneObject*>(target));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Routines and timed calls

void Engine::ScheduleWait(Routine::Handle h, double seconds, Clock clock) {
  uint32_t index = h.promise().slot;
  auto& s = slots_[index];
  // A NaN moment would upset the order of the heap, and an infinite one would never come.
  if (!std::isfinite(seconds)) {
    Log::Error("Routine '" + s.name + "' on " + (s.owner ? Describe(*s.owner) : std::string("?")) +
               " waited a non-finite time; it resumes at the next step.");
    ScheduleNextFrame(h);
    return;
  }
  double now = clock == Clock::Scaled ? scaledNow_ : realNow_;
  // Waits in a row on one clock count from the previous due moment, so lateness does not add up.
  // With waits of 0.25 s from time 0 and steps of 0.1 s, the first is due at 0.25 and resumes at
  // 0.3; the second is due at 0.5, not 0.55. After a change of clock or a one-frame wait the count
  // starts from the present.
  double base = (s.anchored && s.anchorClock == clock) ? s.anchor : now;
  double due = base + seconds;
  s.anchored = true;
  s.anchorClock = clock;
  s.anchor = due;
  auto& heap = clock == Clock::Scaled ? scaledWakes_ : realWakes_;
  heap.push_back({due, ++wakeSeq_, frame_, index, s.gen, -1});
  std::push_heap(heap.begin(), heap.end(), WakeLater{});
}

void Engine::ScheduleNextFrame(Routine::Handle h) {
  uint32_t index = h.promise().slot;
  auto& s = slots_[index];
  s.anchored = false;  // the timeline starts again from the moment it resumes
  nextFrameWakes_.push_back({0, ++wakeSeq_, frame_, index, s.gen, -1});
}

size_t Engine::PendingRoutineCount() const {
  size_t n = 0;
  for (auto& s : slots_) n += s.inUse && !s.cancelled;
  return n;
}

void Engine::ResumeSlot(uint32_t index) {
  // The body's waits and clock reads go to the current engine, so this one is current while it
  // runs, even when a routine is started between steps while another engine is current.
  Engine* savedEngine = currentEngine;
  currentEngine = this;
  CallbackScope callback(callbackDepth_);
  // Saved because a body may start another routine, which then runs inside this one.
  uint32_t saved = runningSlot_;
  runningSlot_ = index;
  slots_[index].running = true;
  Routine::Handle h = slots_[index].handle;
  h.resume();
  runningSlot_ = saved;
  currentEngine = savedEngine;
  auto& s = slots_[index];  // the slot table may have grown
  s.running = false;
  // A routine cancelled from its own body arrives here at its next suspension. The wait it has
  // just scheduled goes stale, as FinishSlot raises the generation.
  if (s.cancelled || h.done()) FinishSlot(index);
}

void Engine::FinishSlot(uint32_t index) {
  auto& s = slots_[index];
  if (!s.inUse) return;
  if (s.handle) s.handle.destroy();
  s.handle = {};
  // Cancelling has already lowered the count, so only a routine that ended by itself lowers it
  // here.
  if (s.owner && !s.cancelled) --s.owner->routineCount_;
  s.owner = nullptr;
  s.name.clear();
  s.inUse = false;
  s.cancelled = false;
  ++s.gen;
  freeSlots_.push_back(index);
}

// A null `name` cancels all routines of the component; otherwise those running under that name.
void Engine::CancelRoutinesOf(Component& c, const std::string* name) {
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    auto& s = slots_[i];
    if (!s.inUse || s.cancelled || s.owner != &c) continue;
    if (name && s.name != *name) continue;
    --c.routineCount_;
    if (s.running) {
      s.cancelled = true;  // freed when it suspends
      s.owner = nullptr;
    } else {
      s.cancelled = true;
      s.owner = nullptr;
      FinishSlot(i);
    }
  }
}

void Engine::RunDue(uint64_t frame) {
  // One-frame waits begun in an earlier frame.
  if (!nextFrameWakes_.empty()) {
    // Swapped out so that one-frame waits begun by the resumed bodies go into the emptied list and
    // not into the one being walked.
    std::vector<Wake> ready;
    ready.swap(nextFrameWakes_);
    for (auto& w : ready) {
      // Began earlier in this same step, for example in an Update, so it waits for the next one.
      if (w.frame == frame) {
        nextFrameWakes_.push_back(w);
        continue;
      }
      auto& s = slots_[w.slot];
      if (!s.inUse || s.gen != w.gen || s.cancelled) continue;
      ResumeSlot(w.slot);
    }
  }
  // Timed waits and calls whose moment has come, scaled clock first, each in due order.
  for (int which = 0; which < 2; ++which) {
    auto& heap = which == 0 ? scaledWakes_ : realWakes_;
    double now = which == 0 ? scaledNow_ : realNow_;
    // Keeps wakes begun this frame out of the heap; left at its front, they would stay due and the
    // loop would not end. A routine that waits 0.1 s again and again under steps of 1 s thus
    // resumes once per step, although its next moment has already passed.
    std::vector<Wake> deferred;
    while (!heap.empty() && heap.front().due <= now) {
      std::pop_heap(heap.begin(), heap.end(), WakeLater{});
      Wake w = heap.back();
      heap.pop_back();
      if (w.frame == frame) {
        deferred.push_back(w);  // began this frame: resumes at the next step at the earliest
        continue;
      }
      if (w.slot) {
        auto& s = slots_[w.slot];
        if (!s.inUse || s.gen != w.gen || s.cancelled) continue;
        ResumeSlot(w.slot);
      } else {
        auto& call = timedCalls_[static_cast<size_t>(w.call)];
        // `life` is tested before the owner's generation is read, as the owner may have been
        // freed.
        bool live = call.inUse && call.life && call.life->alive && call.owner && call.gen == call.owner->timedGen_;
        // The record is emptied and given back before the call, since the call may use CallAfter
        // and so reuse the record or make the table grow.
        std::function<void()> f = std::move(call.f);
        call = TimedCall{};
        freeCalls_.push_back(w.call);
        if (live && f) f();
      }
    }
    for (auto& w : deferred) {
      heap.push_back(w);
      std::push_heap(heap.begin(), heap.end(), WakeLater{});
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The frame step

bool Engine::SetTimeScale(float scale) {
  // Zero is accepted: it stops the scaled clock while steps, updates and the real clock go on. A
  // rejected value leaves the former scale in force.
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
  // Raised before anything runs, so waits begun between steps carry an older number and may end in
  // this step.
  ++frame_;
  realDelta_ = static_cast<float>(realSeconds);
  scaledDelta_ = static_cast<float>(realSeconds * timeScale_);
  // The clocks add up doubles; the rounding of the float deltas does not build up in them.
  realNow_ += realSeconds;
  scaledNow_ += realSeconds * timeScale_;

  // 1. Input whose moment falls at or before the end of this step, in time order.
  if (!inputQueue_.empty()) {
    // Stable, so events with equal times keep the order in which they were posted.
    std::stable_sort(inputQueue_.begin(), inputQueue_.end(), [](auto& a, auto& b) { return a.time < b.time; });
    size_t n = 0;
    while (n < inputQueue_.size() && inputQueue_[n].time <= realNow_) ++n;
    // Due events get a list of their own, so the router may post more input while this one is
    // walked; that input waits for a later step.
    inputDue_.assign(inputQueue_.begin(), inputQueue_.begin() + static_cast<long>(n));
    inputQueue_.erase(inputQueue_.begin(), inputQueue_.begin() + static_cast<long>(n));
    if (inputRouter_)
      for (auto& ev : inputDue_) inputRouter_(ev);
    inputDue_.clear();
  }

  // 2. First-frame calls of components created before this step, in creation order (they were
  // queued in the order they were enabled).
  if (!firstFrameQueue_.empty()) {
    std::vector<Component*>& queue = firstFrameRunning_;
    queue.swap(firstFrameQueue_);  // calls below may queue components for the next step
    std::sort(queue.begin(), queue.end(), [](const Component* a, const Component* b) { return a->order_ < b->order_; });
    for (size_t i = 0; i < queue.size(); ++i) {
      Component* c = queue[i];
      if (!c || c->destroyed_) continue;
      // Lowered before the enabled check, so a component that is disabled now can be queued again
      // when next enabled.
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
    // A component created and enabled during the first-frame calls is already in this list, but
    // its own first-frame call is still to come, so it is passed over until the next step.
    if (c->enableCalled_ && c->firstFrameDone_) c->Update();
  }

  // 4. Timed calls and routines.
  RunDue(frame_);

  // 5, 6, 7. Tweens, physics (after every mover of the frame, so kinematic bodies see where their
  // objects went), then reactive timers.
  for (StepPhase phase : {StepPhase::Tweens, StepPhase::Physics, StepPhase::ReactiveTimers})
    if (auto& handler = phaseHandlers_[static_cast<int>(phase)]) handler();

  // 8. Destruction, then a requested scene load.
  FlushDestruction();
  if (!pendingScene_.empty()) {
    // Moved out before loading, because the scene builder may itself ask for a scene; that request
    // then waits for the end of the next step.
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    DoSceneLoad(name);
  }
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
  // Rounds up, so 1 s in steps of 0.3 s gives 4 steps and covers 1.2 s. The small subtraction
  // absorbs division error: a quotient a hair above 10 gives 10 steps, not 11.
  const double count = std::ceil(seconds / step - 1e-9);
  // Two finite values can still have an infinite quotient when the step is tiny, and converting
  // that to an integer is undefined.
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

// Each phase has one handler: a new one replaces the old, and an empty one leaves the phase
// without work.
void Engine::SetPhaseHandler(StepPhase phase, std::function<void()> handler) {
  phaseHandlers_[static_cast<int>(phase)] = std::move(handler);
}

// Tokens count upwards and are not given out again when a hook is removed, so an old token does
// not remove a newer hook.
int Engine::AddEndOfStepHook(std::function<void()> hook) {
  endOfStepHooks_.emplace_back(++nextHookToken_, std::move(hook));
  return nextHookToken_;
}

void Engine::RemoveEndOfStepHook(int token) {
  std::erase_if(endOfStepHooks_, [token](auto& e) { return e.first == token; });
}

// ---------------------------------------------------------------------------------------------
// Copies, templates, scenes

void Engine::CloneTree(const SceneObject& original, SceneObject* parent, detail::CloneContext& ctx, SceneObject*& out) {
  // Copies objects only. Components follow in Instantiate, once each object of the tree has its
  // copy in the map.
  auto obj = std::make_unique<SceneObject>(*this, original.name_);
  SceneObject& copy = *obj;
  copy.parent_ = parent;
  // Own activity and local placement carry over; `surviveLoad_` and `destroyPending_` do not.
  // Under a different parent the copy's world placement may therefore differ.
  copy.activeSelf_ = original.activeSelf_;
  copy.localPosition_ = original.localPosition_;
  copy.localRotation_ = original.localRotation_;
  copy.localScale_ = original.localScale_;
  copy.activeInHierarchy_ = (parent ? parent->activeInHierarchy_ : true) && copy.activeSelf_;
  ctx.copies[&original] = &copy;
  (parent ? parent->children_ : roots_).push_back(std::move(obj));
  out = &copy;
  for (auto& child : original.children_) {
    SceneObject* ignored = nullptr;
    CloneTree(*child, &copy, ctx, ignored);
  }
}

SceneObject& Engine::Instantiate(const SceneObject& original, SceneObject* parent) {
  // Declared first so that it closes last: the copies are created only after their references are
  // fixed and all of them are attached.
  BuildScope scope(*this);
  detail::CloneContext ctx;
  SceneObject* root = nullptr;
  CloneTree(original, parent, ctx, root);
  // Copy components object by object in tree order; references are fixed once all copies exist.
  detail::CloneContext* saved = detail::activeClone;
  // Lets references register through CloneRecord while `cloneFn_` copies their components. The
  // former context is put back afterwards, so copies can nest.
  detail::activeClone = &ctx;
  std::vector<std::pair<const SceneObject*, SceneObject*>> pairs;
  std::function<void(const SceneObject&)> walk = [&](const SceneObject& o) {
    pairs.emplace_back(&o, static_cast<SceneObject*>(ctx.copies[&o]));
    for (auto& c : o.children_) walk(*c);
  };
  walk(original);
  std::vector<std::pair<SceneObject*, Component*>> made;
  for (auto& [from, to] : pairs)
    for (auto& c : from->components_) {
      if (c->destroyed_) continue;
      Component* copy = c->cloneFn_ ? c->cloneFn_(*c) : nullptr;
      if (!copy) {
        Log::Error("A component on '" + from->name_ + "' cannot be copied; the copy goes without it.");
        continue;
      }
      ctx.copies[c.get()] = copy;
      copy->hasUpdate_ = c->hasUpdate_;
      copy->cloneFn_ = c->cloneFn_;
      made.emplace_back(to, copy);
    }
  ctx.FixAll();
  detail::activeClone = saved;
  // Until here nothing owns the copied components; Attach takes them over in tree order, which is
  // also the order in which they are queued for creation.
  for (auto& [to, copy] : made) to->Attach(std::shared_ptr<Component>(copy), copy->hasUpdate_, copy->cloneFn_);
  return *root;
}

// Registering a name again discards the template already built, so the next LoadTemplate uses the
// new builder. Objects instantiated from the old one are separate copies and remain.
void Engine::RegisterTemplate(const std::string& name, TemplateBuilder builder) {
  templateBuilders_[name] = std::move(builder);
  if (auto it = loadedTemplates_.find(name); it != loadedTemplates_.end()) {
    SceneObject* old = it->second;
    // Erased before the destruction, because DestroyNow walks and edits this same map.
    loadedTemplates_.erase(it);
    if (old->IsAlive()) DestroyNow(*old);
  }
}

bool Engine::HasTemplate(const std::string& name) const { return templateBuilders_.count(name) != 0; }

// Builds the template on the first request and keeps it under the store, so later requests return
// the same object.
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

// True means that the scene is known, not that it is loaded already. During a step or a life call
// the name is only noted, and a later request replaces it.
bool Engine::LoadScene(const std::string& name) {
  if (!HasScene(name)) {
    Log::Error("No scene named \"" + name + "\" is registered.");
    return false;
  }
  if (inStep_ || callbackDepth_ > 0)
    pendingScene_ = name;
  else
    DoSceneLoad(name);
  return true;
}

void Engine::DoSceneLoad(const std::string& name) {
  auto it = scenes_.find(name);
  if (it == scenes_.end()) return;
  // Makes a LoadScene call from a destroyed call or from the builder wait, so that it does not
  // start a second load inside this one.
  CallbackScope callback(callbackDepth_);
  for (size_t i = roots_.size(); i-- > 0;) {
    // Destroyed calls may remove other roots as well, so the list can shrink by more than one
    // entry at a time.
    if (i >= roots_.size()) continue;
    if (!roots_[i]->surviveLoad_) DestroyNow(*roots_[i]);
  }
  // Requests whose targets went with the old scene are dropped; those for surviving objects stay.
  std::erase_if(pendingDestroy_, [](const PendingDestroy& p) { return !p.target; });
  // Set before the builder runs, so that the builder and the life calls after it see the new name.
  activeScene_ = name;
  // Closes when this function returns, so the scene's components are created only after the
  // builder has finished.
  BuildScope scope(*this);
  it->second(*this);
}

}  // namespace procession
