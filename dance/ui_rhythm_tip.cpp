/*
 * On enable, starts a scale loop whose completion callback holds the owner as a Ref and tests it
 * before deactivating it.
 */
#include "dance/ui_rhythm_tip.h"

#include "platform/motion/tweening.h"

namespace procession {

void UIRhythmTip::OnEnable() {
  SceneObject* owner = GetSceneObject();
  if (!owner) return;
  Ref<SceneObject> self(owner);
  Tweening::For(owner->GetEngine())
      .ScaleLoop(*owner, Vec3(kPulseScale, kPulseScale, kPulseScale), kLegSeconds, kLegs, [self] {
        if (SceneObject* o = self.Get()) o->SetActive(false);
      });
}

}  // namespace procession
