/*
 * Covers a helper that returns a component's one lasting instance. While the given Ref is alive it
 * returns that component; otherwise it registers the template if needed, makes an object from it
 * that survives scene loads, and stores the component in the Ref. If there is no such template,
 * the result is null.
 */
#include "platform/core/persistent_instance.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace procession {
namespace {

class Keeper : public Component {
 public:
  static inline Ref<Keeper> instance;
  static inline int registrations = 0;
  static void Register(Engine& e) {
    // Lets Register be called repeatedly on one engine without defining the template twice.
    if (e.HasTemplate("Keeper")) return;
    ++registrations;
    e.RegisterTemplate("Keeper", [](SceneObject& root) { root.AddComponent<Keeper>(); });
  }
  static void RegisterNothing(Engine&) {}
};

TEST(PersistentInstance, MadeOnceFromItsTemplateKeptAcrossSceneLoadsAndMadeAgainOnceDestroyed) {
  Engine engine;
  engine.RegisterScene("Empty", [](Engine&) {});
  // The counter is static and outlives an engine, so it is reset before counting.
  Keeper::registrations = 0;
  Keeper* first = PersistentInstance(Keeper::instance, "Keeper", Keeper::Register);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->Owner().SurvivesSceneLoad());
  EXPECT_EQ(PersistentInstance(Keeper::instance, "Keeper", Keeper::Register), first);
  ASSERT_TRUE(engine.LoadScene("Empty"));
  engine.Step();
  EXPECT_EQ(PersistentInstance(Keeper::instance, "Keeper", Keeper::Register), first) << "kept by the scene load";
  EXPECT_EQ(Keeper::registrations, 1);

  engine.Destroy(first->Owner());
  engine.Step();
  // The stored Ref has to read as empty first, since a live one would just be returned.
  ASSERT_FALSE(Keeper::instance);
  Keeper* second = PersistentInstance(Keeper::instance, "Keeper", Keeper::Register);
  ASSERT_NE(second, nullptr) << "made again";
  EXPECT_TRUE(second->Owner().SurvivesSceneLoad());
  EXPECT_EQ(Keeper::instance.Get(), second);
}

TEST(PersistentInstance, NullWhenTheTemplateIsMissing) {
  Engine engine;
  Ref<Keeper> none;
  EXPECT_EQ(PersistentInstance(none, "No Such Template", Keeper::RegisterNothing), nullptr);
}

}  // namespace
}  // namespace procession
