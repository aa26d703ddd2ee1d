/*
 * Checks that DataManager::Instance creates one live object per engine on first use, and that it
 * outlives scene loads.
 */
#include "dance/data_manager.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

TEST(DataManager, MadeOnceFromItsTemplateAndKeptAcrossSceneLoads) {
  Engine engine;
  engine.RegisterScene("empty", [](Engine&) {});
  // Nothing of that name exists until Instance is called below.
  EXPECT_FALSE(engine.FindObject(DataManager::kTemplateName));
  DataManager* manager = DataManager::Instance();
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(engine.HasTemplate(DataManager::kTemplateName));
  EXPECT_FALSE(manager->Owner().IsTemplate()) << "a live copy, not the template";
  ASSERT_NE(DataManager::PrefabCategory(), nullptr);
  ASSERT_NE(DataManager::GlobalData(), nullptr);
  EXPECT_EQ(DataManager::GlobalData(), manager->globalData.get());

  engine.LoadScene("empty");
  engine.Step();
  EXPECT_EQ(DataManager::Instance(), manager) << "it survives the load and is not made again";
  EXPECT_TRUE(manager->IsActiveAndEnabled());
}

TEST(DataManager, AFreshEngineGetsItsOwnInstance) {
  DataManager* first = nullptr;
  {
    Engine engine;
    first = DataManager::Instance();
    ASSERT_NE(first, nullptr);
  }
  Engine engine;
  DataManager* second = DataManager::Instance();
  ASSERT_NE(second, nullptr);
  // The first manager went away with its engine, so its pointer must not be followed, and its
  // address may be reused. The owner's engine tells the two apart reliably.
  EXPECT_EQ(&second->Owner().GetEngine(), &engine);
}

}  // namespace
}  // namespace procession
