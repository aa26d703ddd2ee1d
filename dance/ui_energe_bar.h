#pragma once
// The run's energy, held by a slider of range 0 to 1. It starts at 0.7 each time the bar is
// enabled and drains every 100 ms of game time: always a little (from the first frame on, for as
// long as the object exists) and, while enabled, more the faster the beat. While enabled it hands
// the energy to the bearer team as its dance percent, stops the camera switching while the energy
// is at or below 0.3, and fails the run once the energy is empty.
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "platform/motion/reactive.h"
#include "team/fx_coffin_team.h"

namespace procession {

class UIEnergeBar : public Component {
 public:
  static constexpr double kTickSeconds = 0.1;
  static constexpr float kStartEnergy = 0.7f;
  static constexpr float kDrainPerTick = 0.005f;
  static constexpr float kTempoDrain = -0.65f;  // per tick, times kDrainPerTick, over the beat time
  static constexpr float kLowEnergy = 0.3f;

  Ref<Slider> slider;  // every write is clamped to its range, which must be 0 to 1
  Ref<FXCoffinTeam> coffinTeam;

  float Energe() const { return slider ? slider->Value() : 0; }
  void AddEnerge(float energe);
  // Subscriptions of the tempo drain, emptied when the bar is disabled.
  size_t SubscriptionCount() const { return disposables_.Count(); }

  void OnEnable() override;
  void OnDisable() override;
  void OnFirstFrame() override;

 private:
  void SetEnerge(float value);
  void TempoTick();

  CompositeDisposable disposables_;
};

}  // namespace procession
