#include "services/haptic_center.h"

namespace procession {

Ref<HapticCenter> HapticCenter::instance_;

void HapticCenter::RegisterTemplate(Engine& engine) {
  if (engine.HasTemplate(kTemplateName)) return;
  engine.RegisterTemplate(kTemplateName, [](SceneObject& root) { root.AddComponent<HapticCenter>(); });
}

HapticCenter* HapticCenter::Instance() {
  if (HapticCenter* c = instance_.Get(); c && !c->IsDestroyed()) return c;
  Engine& engine = Engine::Current();
  RegisterTemplate(engine);
  SceneObject* stored = engine.LoadTemplate(kTemplateName);
  if (!stored) return nullptr;
  SceneObject& copy = engine.Instantiate(*stored);
  HapticCenter* center = copy.GetComponent<HapticCenter>();
  instance_ = Ref<HapticCenter>(center);
  copy.SetSurviveSceneLoad(true);
  if (center) center->PrepareHapticEngine();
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
