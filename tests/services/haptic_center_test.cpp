/*
 * Checks the haptic center against a plugin that records the calls it receives. The center is made
 * on the first Instance call and prepares the plugin right then, so tests about later calls fetch
 * it first and clear the record before acting.
 */
#include "services/haptic_center.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

using Calls = std::vector<std::string>;

class HapticCenterTest : public ::testing::Test {
 protected:
  HapticCenterTest() : previous(SetHapticsPlugin(plugin)) {}
  // The body runs before the members go, so the previous plugin is back in place by the time the
  // engine and its center are torn down.
  ~HapticCenterTest() override { SetHapticsPlugin(previous); }
  // Has to be declared before previous: members are initialized in declaration order, and the
  // initializer of previous already passes this pointer on.
  std::shared_ptr<RecordingHaptics> plugin = std::make_shared<RecordingHaptics>();
  std::shared_ptr<HapticsPlugin> previous;
  Engine engine;
};

TEST_F(HapticCenterTest, FirstUseMakesTheCenterAndPreparesThePluginOnce) {
  HapticCenter* center = HapticCenter::Instance();
  ASSERT_TRUE(center);
  EXPECT_EQ(center->Owner().Name(), "SYS Haptic Center");
  EXPECT_TRUE(center->Owner().SurvivesSceneLoad());
  EXPECT_EQ(HapticCenter::Instance(), center);
  EXPECT_EQ(plugin->calls, Calls{"PrepareHapticEngine"});
}

TEST_F(HapticCenterTest, TriggerMapsEachTypeToItsImpact) {
  HapticCenter* center = HapticCenter::Instance();
  plugin->calls.clear();
  // None and the out-of-range value 7 must reach the plugin with no call at all, so five triggers
  // leave three entries.
  for (HapticType t :
       {HapticType::None, HapticType::Light, HapticType::Medium, HapticType::Heavy, static_cast<HapticType>(7)})
    center->Trigger(t);
  EXPECT_EQ(plugin->calls, (Calls{"TriggerImpactLight", "TriggerImpactMedium", "TriggerImpactHeavy"}));
}

TEST_F(HapticCenterTest, DisabledCenterIgnoresTriggerButForwardsDirectCalls) {
  HapticCenter* center = HapticCenter::Instance();
  plugin->calls.clear();
  // Disabling gates Trigger only; the ten direct calls below still arrive, in the order they were
  // made.
  center->SetEnabled(false);
  center->Trigger(HapticType::Heavy);
  EXPECT_TRUE(plugin->calls.empty());
  center->SetupHapticGenerators();
  center->PrepareHapticEngine();
  center->TriggerImpactLight();
  center->TriggerImpactMedium();
  center->TriggerImpactHeavy();
  center->TriggerNotificationSuccess();
  center->TriggerNotificationWarning();
  center->TriggerNotificationError();
  center->TriggerSelectionChange();
  center->ReleaseHapticGenerators();
  EXPECT_EQ(plugin->calls,
            (Calls{"SetupHapticGenerators", "PrepareHapticEngine", "TriggerImpactLight", "TriggerImpactMedium",
                   "TriggerImpactHeavy", "TriggerNotificationSuccess", "TriggerNotificationWarning",
                   "TriggerNotificationError", "TriggerSelectionChange", "ReleaseHapticGenerators"}));
}

TEST_F(HapticCenterTest, SurvivesASceneLoadAndIsMadeAgainOnceDestroyed) {
  HapticCenter* center = HapticCenter::Instance();
  engine.RegisterScene("empty", [](Engine&) {});
  engine.LoadScene("empty");
  engine.Step(0.01);
  EXPECT_EQ(HapticCenter::Instance(), center);
  // A Ref turns false once its object is gone, which the raw pointer cannot show.
  Ref<HapticCenter> old(center);
  engine.Destroy(center->Owner());
  // Destruction is checked after a frame has run, so it need not be complete when Destroy returns.
  engine.Step(0.01);
  EXPECT_FALSE(old);
  plugin->calls.clear();
  HapticCenter* again = HapticCenter::Instance();
  ASSERT_TRUE(again);
  EXPECT_TRUE(Ref<HapticCenter>(again)) << "a live center is made again (the allocator may reuse the address)";
  // A replacement center prepares the plugin again, just as the first one did.
  EXPECT_EQ(plugin->calls, Calls{"PrepareHapticEngine"});
}

}  // namespace
}  // namespace procession
