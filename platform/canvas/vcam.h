#pragma once
// Virtual cameras: a camera placement with a priority and, optionally, a noise stage that shakes
// the view. The live virtual camera is the active, enabled one with the highest priority; among
// equals, the one activated last. Activating a virtual camera's scene object makes it the latest.
// A CameraBrain on the main camera's object puts the camera where the live virtual camera is.
#include <cstdint>
#include <optional>

#include "platform/core/engine.h"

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
  VirtualCamera();
  VirtualCamera(const VirtualCamera& other);
  ~VirtualCamera() override;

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

  // The live virtual camera of `engine`, or nullptr when no virtual camera is active and enabled.
  static VirtualCamera* Live(const Engine& engine);
  // Grows with every enabling across all virtual cameras; 0 before the first.
  uint64_t ActivationOrder() const { return activationOrder_; }

  void OnEnable() override;

 private:
  int priority_ = 10;
  uint64_t activationOrder_ = 0;
  std::optional<CameraNoise> noise_;
};

// Moves its own scene object (the one carrying the main camera) to the live virtual camera's world
// position and rotation every frame; stays put while no virtual camera is live.
class CameraBrain : public Component {
 public:
  // The virtual camera followed on the last update, or nullptr.
  VirtualCamera* Following() const { return following_.Get(); }
  void Update() override;

 private:
  Ref<VirtualCamera> following_;
};

}  // namespace procession
