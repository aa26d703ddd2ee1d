/*
 * Checks how the haptics plugin is swapped: SetHapticsPlugin installs one and returns the one it
 * replaces, while CurrentHapticsPlugin gives the installed plugin, or one shared default after
 * null was set.
 */
#include "platform/services/haptics.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

TEST(Haptics, InstalledPluginReceivesTheCallsUntilReplaced) {
  auto recording = std::make_shared<RecordingHaptics>();
  auto previous = SetHapticsPlugin(recording);
  CurrentHapticsPlugin().TriggerImpactMedium();
  CurrentHapticsPlugin().ReleaseHapticGenerators();
  EXPECT_EQ(recording->calls, (std::vector<std::string>{"TriggerImpactMedium", "ReleaseHapticGenerators"}));
  // The light impact after this swap goes to another plugin, so the recording stays at two calls.
  EXPECT_EQ(SetHapticsPlugin(previous), recording);
  CurrentHapticsPlugin().TriggerImpactLight();
  EXPECT_EQ(recording->calls.size(), 2u);
}

TEST(Haptics, WithoutAnInstalledPluginTheDefaultServes) {
  auto previous = SetHapticsPlugin(nullptr);
  HapticsPlugin& fallback = CurrentHapticsPlugin();
  EXPECT_EQ(&fallback, &CurrentHapticsPlugin()) << "made once";
  fallback.TriggerImpactHeavy();  // no controller here: nothing happens
  SetHapticsPlugin(previous);
}

}  // namespace
}  // namespace procession
