#include "dance/ui_energe_bar.h"

#include "dance/fx_manager.h"

namespace procession {

void UIEnergeBar::SetEnerge(float value) {
  if (slider) slider->SetValue(value);
}

void UIEnergeBar::AddEnerge(float energe) { SetEnerge(Energe() + energe); }

void UIEnergeBar::OnFirstFrame() {
  // This drain lasts as long as the object does: disabling the bar does not stop it.
  Ref<UIEnergeBar> self(this);
  Interval(kTickSeconds, [self](uint64_t) {
    if (self) self->SetEnerge(self->Energe() - kDrainPerTick);
  }).AddTo(Owner());
}

void UIEnergeBar::OnEnable() {
  SetEnerge(kStartEnergy);
  Ref<UIEnergeBar> self(this);
  disposables_.Add(Interval(kTickSeconds, [self](uint64_t) {
    if (self) self->TempoTick();
  }));
}

void UIEnergeBar::OnDisable() { disposables_.Clear(); }

void UIEnergeBar::TempoTick() {
  FxManager* fx = FxManager::instance.Get();
  if (!fx || !fx->danceData) return;
  // The beat time is read at every tick, so a new level changes the drain at once.
  SetEnerge(Energe() + (kTempoDrain / fx->danceData->beatTime) * kDrainPerTick);
  const float energe = Energe();
  if (coffinTeam) coffinTeam->SetDancePercent(energe);
  if (energe <= 0) fx->Fail();
  fx->StopSwitchCamera(energe <= kLowEnergy);
}

}  // namespace procession
