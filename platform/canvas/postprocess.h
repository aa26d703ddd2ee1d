#pragma once
// Post-processing volumes: a profile of screen effects blended in by the volume's weight.
#include "platform/core/engine.h"

namespace procession {

class PostProcessVolume : public Component {
 public:
  bool isGlobal = true;
  int priority = 0;
  // Strength of the profile's effects at weight 1.
  float chromaticAberration = 0;
  float vignette = 0;

  // The blend weight, stored as written; effects apply it clamped to [0, 1].
  float Weight() const { return weight_; }
  void SetWeight(float weight) { weight_ = weight; }

 private:
  float weight_ = 1;
};

}  // namespace procession
