// Contents: Component (enabling, routines, timed calls), SceneObject (activity, tree, placement,
// attaching components), and how log lines name a component.
#include "platform/core/scene_object.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/engine.h"

namespace procession {

std::string detail::DescribeOwner(const Component& c) {
  const SceneObject* o = c.GetSceneObject();
  return o ? "'" + o->Name() + "'" : std::string("a destroyed object");
}

// The shared-ownership base starts empty, so the copy does not share the original's owner count.
// The routine table is not copied either.
Component::Component(const Component& other)
    : Object(other), std::enable_shared_from_this<Component>(), enabled_(other.enabled_) {}

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // In these cases only the flag changes and the engine is not told.
  if (!owner_ || destroyed_ || !created_ || !owner_->ActiveInHierarchy()) return;
  if (enabled)
    owner_->GetEngine().EnableComponent(*this);
  else
    owner_->GetEngine().DisableComponent(*this);
}

// Goes by enableCalled_ rather than the enabled flag, so it is false until OnEnable has been
// called, even if the flag is already set.
bool Component::IsActiveAndEnabled() const { return owner_ && !destroyed_ && enableCalled_; }

void Component::StartRoutine(std::string name, Routine routine) {
  if (!routine) return;
  if (!IsActiveAndEnabled()) {
    Log::Warning("Routine '" + name + "' could not start: the component on " + detail::DescribeOwner(*this) +
                 " is inactive or disabled.");
    return;  // the routine's frame is released with `routine`
  }
  owner_->GetEngine().routines_.Start(*this, std::move(name), std::move(routine));
}

void Component::StartRoutine(const std::string& name) {
  auto it = routineTable_.find(name);
  if (it == routineTable_.end()) {
    Log::Error("No routine named '" + name + "' is defined on the component on " + detail::DescribeOwner(*this) + ".");
    return;
  }
  // The factory is called for every start, so each run gets its own routine object, and the
  // overload above makes the activity check.
  StartRoutine(name, it->second());
}

void Component::DefineRoutine(std::string name, std::function<Routine()> factory) {
  routineTable_[std::move(name)] = std::move(factory);
}

void Component::StopRoutine(const std::string& name) {
  if (owner_ && routineCount_) owner_->GetEngine().routines_.Cancel(*this, &name);
}

void Component::StopAllRoutines() {
  if (owner_ && routineCount_) owner_->GetEngine().routines_.Cancel(*this, nullptr);
}

int Component::RunningRoutineCount(const std::string& name) const {
  if (!owner_ || !routineCount_) return 0;
  // An empty name asks for all runs, which the counter answers without a walk through the
  // scheduler's table.
  if (name.empty()) return routineCount_;
  return owner_->GetEngine().routines_.Count(*this, name);
}

void Component::CallAfter(float seconds, std::function<void()> f, Clock clock) {
  if (!owner_ || destroyed_ || !f) return;
  if (!std::isfinite(seconds)) {
    Log::Error("A timed call on " + detail::DescribeOwner(*this) +
               " asked for a non-finite delay; it runs at the next step.");
    // Zero still means the next step, because RunDue puts off any wake that began in the current
    // one.
    seconds = 0;
  }
  owner_->GetEngine().routines_.CallAfter(*this, seconds, std::move(f), clock);
}

// Nothing is removed from the queues: older calls stay until they come due and are dropped there
// because their number differs. Calls made after this carry the new number and run.
void Component::CancelTimedCalls() { ++timedGen_; }

// ---------------------------------------------------------------------------------------------
// Scene objects

SceneObject::SceneObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

// Stops just below a template store, so inside a stored template the result is the template's own
// top object.
SceneObject& SceneObject::Root() {
  SceneObject* o = this;
  while (o->parent_ && !o->parent_->isTemplateStore_) o = o->parent_;
  return *o;
}

// Climbs past the point where Root stops, up to the store itself, for which the answer is also
// true.
bool SceneObject::IsTemplate() const {
  const SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->isTemplateStore_;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active || dying_) return;
  activeSelf_ = active;
  // With no parent, an ordinary object counts as having an active one, while a template store
  // counts as having an inactive one.
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : !isTemplateStore_;
  engine_->RefreshActivity(*this, parentActive);
}

// Walks one name per round: "Body/Arm" finds "Body" among the children, then "Arm" among its
// children. The first child with a matching name is taken and there is no going back, so an "Arm"
// under a second "Body" is not found. An empty path gives nullptr, and a trailing slash is
// ignored.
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
  // The walk starts at the new parent itself, so making an object its own child is refused too. A
  // cycle would make every climb through parent_ endless.
  for (SceneObject* p = parent; p; p = p->parent_)
    if (p == this) {
      Log::Error("'" + name_ + "' cannot become a child of its own descendant '" + parent->name_ + "'.");
      return;
    }
  // Read before the move, while the old parents still define the world placement.
  Vec3 worldPos = Position();
  Quat worldRot = Rotation();
  Vec3 worldScale = LossyScale();
  auto& from = parent_ ? parent_->children_ : engine_->roots_;
  auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
  // The list of siblings owns this object, so ownership is taken out before the erase; erasing
  // first would destroy the object in the middle of its own method.
  std::unique_ptr<SceneObject> self = std::move(*it);
  from.erase(it);
  parent_ = parent;
  if (parent && surviveLoad_) {
    Log::Warning("'" + name_ + "' no longer survives scene loads: only top-level objects do.");
    surviveLoad_ = false;
  }
  (parent ? parent->children_ : engine_->roots_).push_back(std::move(self));
  ++engine_->reparentCount_;
  if (keepWorldPlacement) {
    // The setters convert through parent_, so they must run after it has been replaced.
    SetPosition(worldPos);
    SetRotation(worldRot);
    // Under a parent of no size on an axis any local scale gives the same world scale; the old one stays.
    const Vec3 under = parent ? parent->LossyScale() : Vec3{1, 1, 1};
    auto keep = [](float world, float parentScale, float local) {
      return parentScale == 0 ? local : world / parentScale;
    };
    // Divides out the new parent's scale: a world scale of 6 under a parent scale of 2 becomes a
    // local 3.
    localScale_ = {keep(worldScale.x, under.x, localScale_.x), keep(worldScale.y, under.y, localScale_.y),
                   keep(worldScale.z, under.z, localScale_.z)};
  }
  engine_->RefreshActivity(*this, parent ? parent->activeInHierarchy_ : true);
}

Vec3 SceneObject::TransformPoint(Vec3 p) const {
  // Scale, then rotation, then offset, and after that the same for each parent. Without rotation,
  // x = 1 at scale 2 and position 5 becomes 7.
  Vec3 q = localPosition_ + localRotation_.Rotate(localScale_.Scaled(p));
  return parent_ ? parent_->TransformPoint(q) : q;
}

Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
  // Undoes TransformPoint in reverse, outermost parent first: 7 less 5 is 2, divided by scale 2
  // gives 1.
  Vec3 q = parent_ ? parent_->InverseTransformPoint(world) : world;
  Vec3 r = localRotation_.Inverse().Rotate(q - localPosition_);
  // An axis of zero scale has no inverse; it gives 0 so that no infinity or NaN gets into
  // positions.
  auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {div(r.x, localScale_.x), div(r.y, localScale_.y), div(r.z, localScale_.z)};
}

Vec3 SceneObject::Position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void SceneObject::SetPosition(Vec3 world) { localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world; }

Quat SceneObject::Rotation() const { return parent_ ? parent_->Rotation() * localRotation_ : localRotation_; }

// Cancels the parent's rotation from the left, matching the order in which Rotation multiplies.
void SceneObject::SetRotation(Quat world) { localRotation_ = parent_ ? parent_->Rotation().Inverse() * world : world; }

// Multiplies the scales axis by axis and ignores rotation between levels, so under a rotated child
// with uneven parent scale it is only an approximation.
Vec3 SceneObject::LossyScale() const { return parent_ ? parent_->LossyScale().Scaled(localScale_) : localScale_; }

void SceneObject::SetSurviveSceneLoad(bool survive) {
  // Only switching on needs a top-level object; switching off is accepted anywhere.
  if (survive && parent_) {
    Log::Warning("'" + name_ + "' cannot survive scene loads: only top-level objects can.");
    return;
  }
  surviveLoad_ = survive;
}

Component& SceneObject::Attach(std::shared_ptr<Component> c, bool hasUpdate, Component* (*cloneFn)(const Component&)) {
  c->owner_ = this;
  c->hasUpdate_ = hasUpdate;
  c->cloneFn_ = cloneFn;
  // Taken before the pointer is moved away; it stays valid when components_ grows, because the
  // vector holds pointers and not the components.
  Component& ref = *c;
  components_.push_back(std::move(c));
  engine_->OnAttach(ref);
  return ref;
}

}  // namespace procession
