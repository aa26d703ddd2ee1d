/*
 * Plays haptic calls against a virtual game controller that records the rumbles it receives. The
 * pad is built with or without rumble support, and the haptics object finds it without being
 * handed it, so the tests vary when a pad exists and what it can do.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/sdl/controller_rumble_haptics.h"
#include "platform/sdl/internal/virtual_game_controller.h"

namespace procession {
namespace {

TEST(ControllerRumbleHaptics, ImpactsRumbleWithRisingStrength) {
  VirtualGameController pad(true);
  ASSERT_TRUE(pad.Attached());
  auto haptics = MakeControllerRumbleHaptics();
  haptics->PrepareHapticEngine();
  haptics->TriggerImpactLight();
  haptics->TriggerImpactMedium();
  haptics->TriggerImpactHeavy();
  ASSERT_EQ(pad.Rumbles().size(), 3u);
  for (size_t i = 1; i < 3; ++i) {
    // Both values of the pair must rise strictly, so two impacts of equal strength would fail.
    EXPECT_GT(pad.Rumbles()[i].first, pad.Rumbles()[i - 1].first);
    EXPECT_GT(pad.Rumbles()[i].second, pad.Rumbles()[i - 1].second);
  }
  haptics->TriggerNotificationError();
  haptics->TriggerSelectionChange();
  EXPECT_EQ(pad.Rumbles().size(), 5u);
  haptics->ReleaseHapticGenerators();
}

TEST(ControllerRumbleHaptics, ControllerWithoutRumbleIsLeftAlone) {
  VirtualGameController pad(false);
  ASSERT_TRUE(pad.Attached());
  auto haptics = MakeControllerRumbleHaptics();
  // Triggered without setup or preparation, so the first trigger has to cope alone.
  haptics->TriggerImpactHeavy();
  haptics->TriggerNotificationSuccess();
  EXPECT_TRUE(pad.Rumbles().empty());
}

TEST(ControllerRumbleHaptics, WithoutAControllerEveryOperationIsHarmless) {
  auto haptics = MakeControllerRumbleHaptics();
  haptics->SetupHapticGenerators();
  haptics->PrepareHapticEngine();
  haptics->TriggerImpactLight();
  haptics->TriggerNotificationWarning();
  haptics->ReleaseHapticGenerators();
  haptics->TriggerImpactMedium();  // after release, used again: initialises afresh
  // Nothing of the controller-less calls sticks: a controller attached now gets the next impact.
  VirtualGameController pad(true);
  ASSERT_TRUE(pad.Attached());
  haptics->TriggerImpactMedium();
  // The whole list is compared, so an earlier impact kept back and replayed to the new pad would
  // show up as an extra entry.
  EXPECT_EQ(pad.Rumbles(), (std::vector<std::pair<int, int>>{{0x4000, 0x8000}}));
}

}  // namespace
}  // namespace procession
