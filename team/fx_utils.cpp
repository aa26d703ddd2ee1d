/*
 * Runs the independent effect features of one object. OnFirstFrame re-parents it, records the fade
 * targets with their starting values and applies the curves' first values; Update then advances
 * the timers and applies whatever is switched on. Both curves share one timer step, which clears
 * the curve's toggle through a reference when a single run ends. Timed enabling and destroying
 * both go through SetIsPlaying.
 */
#include "team/fx_utils.h"

namespace procession {

namespace detail {

// Advances a curve timer by dt against its duration: a looping run starts over at 0 (the overshoot
// is dropped), a single run stops at the end and switches its toggle off. Returns the normalised time.
float StepCurveTimer(float& timer, float dt, float duration, bool loop, bool& enabled) {
  // With a duration of 2, a timer at 1.9 and a dt of 0.3 reach 2.2: a loop returns 0, a single run
  // returns 1. The caller still evaluates the curve in that update, so a single run comes to rest
  // on its end value.
  timer += dt;
  if (timer >= duration) {
    if (loop) {
      timer = 0;
    } else {
      timer = duration;
      enabled = false;
    }
  }
  return timer / duration;
}

}  // namespace detail

void FXUtils::SetIsPlaying(bool value) {
  // The flag starts out true, so a first write of true changes nothing.
  if (value == isPlaying_) return;
  isPlaying_ = value;
  for (auto& object : gameObjects) {
    if (object) object->SetActive(value);
  }
  for (auto& particles : particleSystems) {
    if (particles) particles->SetEmissionEnabled(value);
  }
}

void FXUtils::Destroy() {
  SetIsPlaying(false);
  if (SceneObject* self = GetSceneObject()) self->GetEngine().Destroy(*self, autoDestroyDelay);
}

void FXUtils::PlayOnce() {
  for (auto& particles : particleSystems) {
    if (particles) particles->Play();
  }
}

void FXUtils::OnFirstFrame() {
  SceneObject& self = Owner();
  if (enableParenting) self.SetParent(startParent.Get(), true);
  if (enableScaleCurve) {
    if (scaleCurveRandomStartPos) scaleCurveTimer_ = Random::Value();
    // The first frame evaluates at the timer itself, not at its fraction of the duration.
    const float s = scaleCurve.Evaluate(scaleCurveTimer_);
    self.SetLocalScale({s, s, s});
  }
  if (enableAlphaCurve) {
    sprite_ = self.GetComponent<SpriteRenderer>();
    image_ = self.GetComponent<UIImage>();
    light_ = self.GetComponent<Light>();
    const float a = alphaCurve.Evaluate(0);
    if (sprite_) {
      curColor_ = sprite_->Color();
      // The starting alpha is saved before the colour is overwritten. With the multiplier on, a
      // starting alpha of 0.5 and a curve value of 0.4 give 0.2.
      spriteOriginAlpha_ = curColor_.a;
      curColor_.a = alphaCurveMutiplier ? a * spriteOriginAlpha_ : a;
      sprite_->SetColor(curColor_);
    }
    if (image_) {
      curColor_ = image_->Color();
      imageOriginAlpha_ = curColor_.a;
      curColor_.a = alphaCurveMutiplier ? a * imageOriginAlpha_ : a;
      image_->SetColor(curColor_);
    }
    if (light_) {
      lightOriginIntensity_ = light_->Intensity();
      light_->SetIntensity(alphaCurveMutiplier ? a * lightOriginIntensity_ : a);
    }
  }
}

void FXUtils::Update() {
  const float dt = Time::Delta();
  SceneObject& self = Owner();
  if (enableAutoDestroy && autoDestroyTime > 0) {
    autoDestroyTimer_ += dt;
    if (autoDestroyTimer_ >= autoDestroyTime) {
      Destroy();
      // Clearing the toggle keeps a delayed destroy from being requested again on each update
      // while the object lives on.
      enableAutoDestroy = false;
    }
  }
  if (enableAutoEnable && autoEnableTime > 0) {
    autoEnableTimer_ += dt;
    if (autoEnableTimer_ >= autoEnableTime) {
      SetIsPlaying(true);
      enableAutoEnable = false;
    }
  }
  // Multiplying on the right turns the object about its own axes; 90 degrees per second over 0.02
  // s adds 1.8 degrees.
  if (enableRotation) self.SetLocalRotation(self.LocalRotation() * Quat::FromEuler(rotationSpeed * dt));
  if (enableScaleCurve) {
    const float t = detail::StepCurveTimer(scaleCurveTimer_, dt, scaleCurveDuration, scaleCurveLoop, enableScaleCurve);
    const float s = scaleCurve.Evaluate(t);
    self.SetLocalScale({s, s, s});
  }
  if (enableAlphaCurve) {
    const float t = detail::StepCurveTimer(alphaCurveTimer_, dt, alphaCurveDuration, alphaCurveLoop, enableAlphaCurve);
    const float a = alphaCurve.Evaluate(t);
    if (sprite_) {
      // The colour is read anew, so red, green and blue set elsewhere survive. The alpha is worked
      // out from the saved starting value and not from the current one, so the factors do not pile
      // up from frame to frame.
      curColor_ = sprite_->Color();
      curColor_.a = a * (alphaCurveMutiplier ? spriteOriginAlpha_ : 1);
      sprite_->SetColor(curColor_);
    }
    if (image_) {
      curColor_ = image_->Color();
      curColor_.a = a * (alphaCurveMutiplier ? imageOriginAlpha_ : 1);
      image_->SetColor(curColor_);
    }
    if (light_) light_->SetIntensity(a * (alphaCurveMutiplier ? lightOriginIntensity_ : 1));
  }
  if (enableFollowTarget && followTarget) {
    const Vec3 own = self.Position();
    const Vec3 target = followTarget->Position();
    // An axis that is not chosen gets its own coordinate back, so other movement along it is kept.
    self.SetPosition({followTargetPosX ? target.x : own.x, followTargetPosY ? target.y : own.y,
                      followTargetPosZ ? target.z : own.z});
  }
}

}  // namespace procession
