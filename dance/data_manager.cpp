/*
 * Registers a template that builds the manager with default-constructed assets; the static getters
 * reach those through Instance, so the first getter called may create the singleton.
 */
#include "dance/data_manager.h"

#include "platform/core/persistent_instance.h"

namespace procession {

Ref<DataManager> DataManager::instance_;

void DataManager::RegisterTemplate(Engine& engine) {
  // A template already registered under this name is kept, along with whatever assets it supplies.
  if (engine.HasTemplate(kTemplateName)) return;
  engine.RegisterTemplate(kTemplateName, [](SceneObject& root) {
    auto& manager = root.AddComponent<DataManager>();
    manager.prefabCategory = std::make_shared<procession::PrefabCategory>();
    manager.globalData = std::make_shared<procession::GlobalData>();
  });
}

DataManager* DataManager::Instance() { return PersistentInstance(instance_, kTemplateName, RegisterTemplate); }

procession::PrefabCategory* DataManager::PrefabCategory() {
  DataManager* m = Instance();
  // Null when there is no manager or it holds no category, so callers must check.
  return m ? m->prefabCategory.get() : nullptr;
}

procession::GlobalData* DataManager::GlobalData() {
  DataManager* m = Instance();
  return m ? m->globalData.get() : nullptr;
}

}  // namespace procession
