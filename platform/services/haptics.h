#pragma once
// The device's haptics plugin: ten operations without arguments or results. Where a device has no
// haptics every operation does nothing and nothing is reported.
#include <memory>
#include <string>
#include <vector>

namespace procession {

class HapticsPlugin {
 public:
  virtual ~HapticsPlugin() = default;
  virtual void SetupHapticGenerators() {}
  virtual void PrepareHapticEngine() {}
  virtual void TriggerImpactLight() {}
  virtual void TriggerImpactMedium() {}
  virtual void TriggerImpactHeavy() {}
  virtual void TriggerNotificationSuccess() {}
  virtual void TriggerNotificationWarning() {}
  virtual void TriggerNotificationError() {}
  virtual void TriggerSelectionChange() {}
  virtual void ReleaseHapticGenerators() {}
};

// The plugin in use; by default the one the default maker gives, made once when first needed.
HapticsPlugin& CurrentHapticsPlugin();
// Installs `plugin` (nullptr: the default again) and returns the one it replaces.
std::shared_ptr<HapticsPlugin> SetHapticsPlugin(std::shared_ptr<HapticsPlugin> plugin);
// How the default plugin is made. A backend sets it at start-up (the desktop one: controller
// rumble); without one the default does nothing. Takes effect the next time a default is made.
void SetDefaultHapticsPlugin(std::shared_ptr<HapticsPlugin> (*make)());

// Records the name of every operation called, in order; for tests.
class RecordingHaptics : public HapticsPlugin {
 public:
  std::vector<std::string> calls;
  void SetupHapticGenerators() override { calls.push_back("SetupHapticGenerators"); }
  void PrepareHapticEngine() override { calls.push_back("PrepareHapticEngine"); }
  void TriggerImpactLight() override { calls.push_back("TriggerImpactLight"); }
  void TriggerImpactMedium() override { calls.push_back("TriggerImpactMedium"); }
  void TriggerImpactHeavy() override { calls.push_back("TriggerImpactHeavy"); }
  void TriggerNotificationSuccess() override { calls.push_back("TriggerNotificationSuccess"); }
  void TriggerNotificationWarning() override { calls.push_back("TriggerNotificationWarning"); }
  void TriggerNotificationError() override { calls.push_back("TriggerNotificationError"); }
  void TriggerSelectionChange() override { calls.push_back("TriggerSelectionChange"); }
  void ReleaseHapticGenerators() override { calls.push_back("ReleaseHapticGenerators"); }
};

}  // namespace procession
