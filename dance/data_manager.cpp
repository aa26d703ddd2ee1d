#include "dance/data_manager.h"

namespace procession {

Ref<DataManager> DataManager::instance_;

void DataManager::RegisterTemplate(Engine& engine) {
  if (engine.HasTemplate(kTemplateName)) return;
  engine.RegisterTemplate(kTemplateName, [](SceneObject& root) {
    auto& manager = root.AddComponent<DataManager>();
    manager.prefabCategory = std::make_shared<procession::PrefabCategory>();
    manager.globalData = std::make_shared<procession::GlobalData>();
  });
}

DataManager* DataManager::Instance() {
  if (DataManager* m = instance_.Get(); m && !m->IsDestroyed()) return m;
  Engine& engine = Engine::Current();
  RegisterTemplate(engine);
  SceneObject* stored = engine.LoadTemplate(kTemplateName);
  if (!stored) return nullptr;
  SceneObject& copy = engine.Instantiate(*stored);
  DataManager* manager = copy.GetComponent<DataManager>();
  if (!manager) return nullptr;
  instance_ = Ref<DataManager>(manager);
  copy.SetSurviveSceneLoad(true);
  return manager;
}

procession::PrefabCategory* DataManager::PrefabCategory() {
  DataManager* m = Instance();
  return m ? m->prefabCategory.get() : nullptr;
}

procession::GlobalData* DataManager::GlobalData() {
  DataManager* m = Instance();
  return m ? m->globalData.get() : nullptr;
}

}  // namespace procession
