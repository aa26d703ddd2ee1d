#pragma once
// The one live object of a kind that outlives scene loads (the audio centre, the haptics centre, the
// data manager): made from its template the first time it is asked for, and found again afterwards.
#include <string>

#include "platform/core/engine.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"

namespace procession {

// The live T of the current engine. Unless `instance` still holds one, `registerTemplate` makes sure
// template `name` exists, a copy of it is made that survives scene loads, and `instance` is pointed at
// its T. Null when the template cannot be loaded or holds no T.
template <class T>
T* PersistentInstance(Ref<T>& instance, const std::string& name, void (*registerTemplate)(Engine&)) {
  if (T* live = instance.Get(); live && !live->IsDestroyed()) return live;
  Engine& engine = Engine::Current();
  registerTemplate(engine);
  SceneObject* stored = engine.LoadTemplate(name);
  if (!stored) return nullptr;
  SceneObject& copy = engine.Instantiate(*stored);
  T* made = copy.GetComponent<T>();
  instance = Ref<T>(made);
  copy.SetSurviveSceneLoad(true);
  return made;
}

}  // namespace procession
