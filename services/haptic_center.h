#pragma once
// Gives touches a short vibration: a singleton made from the "SYS Haptic Center" template that
// survives scene loads and forwards to the device's haptics plugin.
#include "platform/core/engine.h"
#include "platform/services/haptics.h"
#include "services/haptic_type.h"

namespace procession {

class HapticCenter : public Component {
 public:
  static constexpr const char* kTemplateName = "SYS Haptic Center";

  // The singleton; on first use made from its template (registered with the current engine when
  // missing), kept across scene loads, and the plugin prepared. nullptr only if that fails.
  static HapticCenter* Instance();
  static void RegisterTemplate(Engine& engine);

  // Light, Medium and Heavy trigger the impact of that strength; None and any other value nothing.
  // Does nothing while the component is disabled.
  void Trigger(HapticType type);

  // The plugin's operations one to one, whether or not the component is enabled.
  void SetupHapticGenerators() { CurrentHapticsPlugin().SetupHapticGenerators(); }
  void PrepareHapticEngine() { CurrentHapticsPlugin().PrepareHapticEngine(); }
  void TriggerImpactLight() { CurrentHapticsPlugin().TriggerImpactLight(); }
  void TriggerImpactMedium() { CurrentHapticsPlugin().TriggerImpactMedium(); }
  void TriggerImpactHeavy() { CurrentHapticsPlugin().TriggerImpactHeavy(); }
  void TriggerNotificationSuccess() { CurrentHapticsPlugin().TriggerNotificationSuccess(); }
  void TriggerNotificationWarning() { CurrentHapticsPlugin().TriggerNotificationWarning(); }
  void TriggerNotificationError() { CurrentHapticsPlugin().TriggerNotificationError(); }
  void TriggerSelectionChange() { CurrentHapticsPlugin().TriggerSelectionChange(); }
  void ReleaseHapticGenerators() { CurrentHapticsPlugin().ReleaseHapticGenerators(); }

 private:
  static Ref<HapticCenter> instance_;
};

}  // namespace procession
