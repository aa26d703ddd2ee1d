#pragma once
// Scene objects in trees and the components they carry.
//
// Contents: Component (life calls, routines, timed calls), SceneObject (activity, tree, placement,
// components), and the template members of both.
//
// Objects are made and destroyed through their Engine (platform/core/engine.h); a component belongs to
// one object from AddComponent until it is destroyed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/assert.h"
#include "platform/core/input_event.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace procession {

class Engine;
class RoutineScheduler;
class SceneObject;

class Component : public Object, public std::enable_shared_from_this<Component> {
 public:
  Component() = default;
  Component(const Component& other);  // copies the enabled flag; life state starts afresh
  Component& operator=(const Component&) = delete;
  ~Component() override;

  SceneObject* GetSceneObject() const { return owner_; }  // nullptr once destroyed
  // The object this component is on; only while it is not destroyed.
  SceneObject& Owner() const {
    PROCESSION_ASSERT(owner_,
                      "Owner() read after the component was destroyed; use GetSceneObject() where it may be gone");
    return *owner_;
  }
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
  friend class SceneObject;       // attaches the component
  friend class Engine;            // drives the life calls
  friend class RoutineScheduler;  // counts runs and checks timed calls against CancelTimedCalls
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
  // keepWorldPlacement keeps its world position, rotation and (lossy) scale.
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
  friend class Engine;  // builds, copies, activates and destroys trees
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

namespace detail {
// "'object name'", or "a destroyed object": how log lines name a component.
std::string DescribeOwner(const Component& c);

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
