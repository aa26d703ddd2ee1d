#pragma once
// Virtual cameras: a camera placement with a priority and, optionally, a noise stage that shakes
// the view. The live virtual camera is the active, enabled one with the highest priority; among
// equals, the one activated last. Activating a virtual camera's scene object makes it the latest.
// A CameraBrain on the main camera's object puts the camera where the live virtual camera is.
#include <cstdint>
#include <optional>

#include "platform/core/engine.h"
#include "platform/core/math.h"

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
//
// A cut (the live virtual camera changing from one to another) can become a cross-fade: with
// cutFadeSeconds above 0, the placement the brain held before the cut is kept as the fade's old
// view for that many real seconds (real, so a paused game still finishes it), and
// CrossFadeDrawer draws both views and blends them. Each cut starts its own fade from where the
// brain stood, so a cut during a fade fades from the newest view. 0 leaves cuts as cuts.
class CameraBrain : public Component {
 public:
  float cutFadeSeconds = 0;

  CameraBrain();
  CameraBrain(const CameraBrain& other);
  ~CameraBrain() override;

  // The virtual camera followed on the last update, or nullptr.
  VirtualCamera* Following() const { return following_.Get(); }
  void Update() override;

  // The old view of a cross-fade under way and how far the new view has come in (above 0, below 1).
  struct Fade {
    Vec3 position;
    Quat rotation;
    float weight = 0;
  };
  std::optional<Fade> Fading() const;
  // The first active brain of `engine` with a cross-fade under way, or nullptr.
  static CameraBrain* FadingIn(const Engine& engine);

 private:
  Ref<VirtualCamera> following_;
  std::optional<Fade> fade_;
  float fadeElapsed_ = 0, fadeLength_ = 0;
};

}  // namespace procession
