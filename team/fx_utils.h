#pragma once
// A general effect component. Each feature is switched on by its own toggle and works alone:
// switching a group of objects and particle systems, destroying or enabling after a time,
// re-parenting on the first frame, following a target along chosen axes, spinning, and scaling or
// fading by a value curve (the alpha of a sprite or UI image, the intensity of a light).
#include <vector>

#include "platform/canvas/particle_system.h"
#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"
#include "platform/canvas/value_curve.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace procession {

class FXUtils : public Component {
 public:
  // Playback control. The flag only groups the fields for authors.
  bool enablePlaybackControl = false;
  std::vector<Ref<SceneObject>> gameObjects;
  std::vector<Ref<ParticleSystem>> particleSystems;

  bool enableAutoDestroy = false;  // cleared when it fires
  float autoDestroyTime = 0;
  float autoDestroyDelay = 0;  // handed to the engine's destroy

  bool enableAutoEnable = false;  // cleared when it fires
  float autoEnableTime = 0;

  bool enableParenting = false;
  Ref<SceneObject> startParent;

  bool enableFollowTarget = false;
  Ref<SceneObject> followTarget;  // set whenever following is on
  bool followTargetPosX = false;
  bool followTargetPosY = false;
  bool followTargetPosZ = false;

  bool enableRotation = false;
  Vec3 rotationSpeed;  // degrees per second about the own x, y and z axes

  // A curve's duration must be above 0.
  bool enableScaleCurve = false;  // cleared when a run without loop ends
  ValueCurve scaleCurve;
  float scaleCurveDuration = 0;
  bool scaleCurveLoop = true;
  bool scaleCurveRandomStartPos = false;

  bool enableAlphaCurve = false;  // cleared when a run without loop ends
  ValueCurve alphaCurve;
  float alphaCurveDuration = 0;
  bool alphaCurveLoop = true;
  bool alphaCurveMutiplier = true;  // multiply the curve by each target's origin value

  // Unequal writes only: true activates the objects then switches emission on; false the reverse.
  bool IsPlaying() const { return isPlaying_; }
  void SetIsPlaying(bool value);
  // Stops playback, then destroys the own object after autoDestroyDelay seconds.
  void Destroy();
  void PlayOnce();

  float ScaleCurveTimer() const { return scaleCurveTimer_; }
  float AlphaCurveTimer() const { return alphaCurveTimer_; }

  void OnFirstFrame() override;
  void Update() override;

 private:
  bool isPlaying_ = true;
  float autoDestroyTimer_ = 0;
  float autoEnableTimer_ = 0;
  float scaleCurveTimer_ = 0;
  float alphaCurveTimer_ = 0;
  Color curColor_;
  // Each fading target keeps the value it started with, so a sprite beside a light fades by its
  // own alpha and not by the light's intensity.
  float spriteOriginAlpha_ = 1;
  float imageOriginAlpha_ = 1;
  float lightOriginIntensity_ = 1;
  Ref<SpriteRenderer> sprite_;
  Ref<UIImage> image_;
  Ref<Light> light_;
};

}  // namespace procession
