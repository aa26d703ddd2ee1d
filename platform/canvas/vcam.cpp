#include "platform/canvas/vcam.h"

#include <algorithm>
#include <vector>

namespace procession {
namespace {

uint64_t nextActivation = 0;

// Every virtual camera in existence, of every engine, so that finding the live one looks at the few
// cameras rather than at every component of the scene. Entries leave with their camera.
std::vector<VirtualCamera*>& AllCameras() {
  static std::vector<VirtualCamera*> cameras;
  return cameras;
}

// As AllCameras, for the brains.
std::vector<CameraBrain*>& AllBrains() {
  static std::vector<CameraBrain*> brains;
  return brains;
}

}  // namespace

VirtualCamera::VirtualCamera() { AllCameras().push_back(this); }

// A copy has not been enabled yet: its activation order starts at 0, as a new camera's does.
VirtualCamera::VirtualCamera(const VirtualCamera& other)
    : Component(other), priority_(other.priority_), noise_(other.noise_) {
  AllCameras().push_back(this);
}

VirtualCamera::~VirtualCamera() {
  std::vector<VirtualCamera*>& cameras = AllCameras();
  cameras.erase(std::find(cameras.begin(), cameras.end(), this));
}

void VirtualCamera::OnEnable() { activationOrder_ = ++nextActivation; }

// Activation orders are unique among enabled cameras, so the winner does not depend on the order
// the cameras are looked at in.
VirtualCamera* VirtualCamera::Live(const Engine& engine) {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* cam : AllCameras()) {
    if (cam->IsDestroyed() || !cam->IsActiveAndEnabled()) continue;
    if (&cam->Owner().GetEngine() != &engine || !cam->Owner().ActiveInHierarchy()) continue;
    if (!best || cam->Priority() > best->Priority() ||
        (cam->Priority() == best->Priority() && cam->ActivationOrder() > best->ActivationOrder()))
      best = cam;
  }
  return best;
}

CameraBrain::CameraBrain() { AllBrains().push_back(this); }

// A copy follows nothing yet, so its first live camera is no cut.
CameraBrain::CameraBrain(const CameraBrain& other) : Component(other), cutFadeSeconds(other.cutFadeSeconds) {
  AllBrains().push_back(this);
}

CameraBrain::~CameraBrain() {
  std::vector<CameraBrain*>& brains = AllBrains();
  brains.erase(std::find(brains.begin(), brains.end(), this));
}

void CameraBrain::Update() {
  VirtualCamera* live = VirtualCamera::Live(Owner().GetEngine());
  VirtualCamera* before = following_.Get();
  following_ = live;
  if (fade_) {
    fadeElapsed_ += Time::RealDelta();
    if (fadeElapsed_ >= fadeLength_)
      fade_.reset();
    else
      fade_->weight = fadeElapsed_ / fadeLength_;
  }
  if (!live || &live->Owner() == &Owner()) return;
  if (before && live != before && cutFadeSeconds > 0) {
    fade_ = Fade{Owner().Position(), Owner().Rotation(), 0};
    fadeElapsed_ = 0;
    fadeLength_ = cutFadeSeconds;
  }
  Owner().SetPosition(live->Owner().Position());
  Owner().SetRotation(live->Owner().Rotation());
}

std::optional<CameraBrain::Fade> CameraBrain::Fading() const { return fade_; }

CameraBrain* CameraBrain::FadingIn(const Engine& engine) {
  for (CameraBrain* brain : AllBrains()) {
    if (brain->IsDestroyed() || !brain->IsActiveAndEnabled() || !brain->fade_) continue;
    if (&brain->Owner().GetEngine() == &engine && brain->Owner().ActiveInHierarchy()) return brain;
  }
  return nullptr;
}

}  // namespace procession
