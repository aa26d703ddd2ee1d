/*
 * Creates the haptic centre on first use and turns a HapticType into the matching impact call on
 * the plugin.
 */
#include "services/haptic_center.h"

#include "platform/core/persistent_instance.h"

namespace procession {

Ref<HapticCenter> HapticCenter::instance_;

void HapticCenter::RegisterTemplate(Engine& engine) {
  // Makes repeated calls harmless, as Instance passes this function on each time it has to make a
  // centre.
  if (engine.HasTemplate(kTemplateName)) return;
  engine.RegisterTemplate(kTemplateName, [](SceneObject& root) { root.AddComponent<HapticCenter>(); });
}

HapticCenter* HapticCenter::Instance() {
  // A live centre returns here, before the preparation below, so later calls do not repeat it.
  if (HapticCenter* c = instance_.Get(); c && !c->IsDestroyed()) return c;
  HapticCenter* center = PersistentInstance(instance_, kTemplateName, RegisterTemplate);
  if (center) center->PrepareHapticEngine();  // once, as the centre is made
  return center;
}

void HapticCenter::Trigger(HapticType type) {
  if (!Enabled()) return;
  switch (type) {
    case HapticType::Light: TriggerImpactLight(); break;
    case HapticType::Medium: TriggerImpactMedium(); break;
    case HapticType::Heavy: TriggerImpactHeavy(); break;
    default: break;
  }
}

}  // namespace procession
