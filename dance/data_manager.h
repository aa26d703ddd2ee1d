#pragma once
// The persistent singleton that gives access to the global data assets. Made on first use from the
// "SYS Data Manager" template and kept across scene loads until the application ends.
#include <memory>

#include "dance/global_data.h"
#include "dance/prefab_category.h"
#include "platform/core/engine.h"

namespace procession {

class DataManager : public Component {
 public:
  static constexpr const char* kTemplateName = "SYS Data Manager";

  std::shared_ptr<procession::PrefabCategory> prefabCategory;
  std::shared_ptr<procession::GlobalData> globalData;

  // The singleton; made from the template on first use (registered with the current engine when it
  // is missing). nullptr only if that fails.
  static DataManager* Instance();
  static procession::PrefabCategory* PrefabCategory();  // Instance()->prefabCategory
  static procession::GlobalData* GlobalData();          // Instance()->globalData
  // Registers the template with `engine` unless it is there already.
  static void RegisterTemplate(Engine& engine);

 private:
  static Ref<DataManager> instance_;
};

}  // namespace procession
