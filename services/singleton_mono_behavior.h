#pragma once
// A component type with one instance per type: Instance finds the first live component of type T in
// the loaded scenes, else makes a scene object named after T carrying a new one. A later copy removes
// itself (and its scene object) at creation with a warning line. T derives from
// SingletonMonoBehavior<T> and names itself in `static constexpr const char* kTypeName`.
#include <string>

#include "platform/core/engine.h"

namespace procession {

template <class T>
class SingletonMonoBehavior : public Component {
 public:
  static T* Instance() {
    if (T* live = instance_.Get(); live && !live->IsDestroyed()) return live;
    instance_.Reset();
    Engine& engine = Engine::Current();
    for (const auto& root : engine.Roots())
      if (T* found = FindIn(*root)) {
        instance_ = Ref<T>(found);
        return found;
      }
    SceneObject& object = engine.CreateObject(T::kTypeName);
    T& made = object.template AddComponent<T>();
    instance_ = Ref<T>(&made);
    return &made;
  }

  // True for a copy that found another instance at its creation and is removing itself.
  bool IsDuplicate() const { return duplicate_; }

  void OnCreate() override {
    if (Instance() == this) return;
    duplicate_ = true;
    Owner().GetEngine().Destroy(Owner());
    Log::Warning(std::string("has instance destory ") + T::kTypeName);
  }

 private:
  static T* FindIn(const SceneObject& object) {
    if (object.IsDestroyPending()) return nullptr;
    for (T* c : object.template GetComponents<T>())
      if (!c->IsDuplicate()) return c;
    for (const auto& child : object.Children())
      if (T* found = FindIn(*child)) return found;
    return nullptr;
  }

  static inline Ref<T> instance_;
  bool duplicate_ = false;
};

}  // namespace procession
