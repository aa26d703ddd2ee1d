#pragma once
// Virtual cameras: a camera placement with a priority and, optionally, a noise stage that shakes
// the view.
#include <optional>

#include "platform/engine.h"

namespace procession {

// The shake applied on top of a virtual camera: amplitude and frequency gains scale the authored
// noise profile (1 plays it as authored, 0 is still).
class CameraNoise {
 public:
  float AmplitudeGain() const { return amplitudeGain_; }
  void SetAmplitudeGain(float gain) { amplitudeGain_ = gain; }
  float FrequencyGain() const { return frequencyGain_; }
  void SetFrequencyGain(float gain) { frequencyGain_ = gain; }

 private:
  float amplitudeGain_ = 1;
  float frequencyGain_ = 1;
};

class VirtualCamera : public Component {
 public:
  int Priority() const { return priority_; }
  void SetPriority(int priority) { priority_ = priority; }

  // The noise stage, or nullptr when the camera has none. The pointer stays valid until
  // RemoveNoise or the camera's destruction.
  CameraNoise* Noise() { return noise_ ? &*noise_ : nullptr; }
  const CameraNoise* Noise() const { return noise_ ? &*noise_ : nullptr; }
  CameraNoise& AddNoise() {
    if (!noise_) noise_.emplace();
    return *noise_;
  }
  void RemoveNoise() { noise_.reset(); }

 private:
  int priority_ = 10;
  std::optional<CameraNoise> noise_;
};

}  // namespace procession
