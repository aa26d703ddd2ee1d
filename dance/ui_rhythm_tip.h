#pragma once
// A hint that pulses four times each time it is enabled (a scale loop towards 1.2 and back, 8 legs
// of 0.5 s) and then deactivates its scene object. A pulse started by an earlier enable goes on.
#include "platform/core/engine.h"

namespace procession {

class UIRhythmTip : public Component {
 public:
  static constexpr float kPulseScale = 1.2f;
  static constexpr float kLegSeconds = 0.5f;
  static constexpr int kLegs = 8;

  void OnEnable() override;
};

}  // namespace procession
