#pragma once
// One character of the bearer team (the leader, a bearer, the body in the coffin). It turns the
// few numbers the game speaks in into parameters and layer weights of the character's animation
// controller, and sets up the controller's side and override layers on the first frame.
//
// Controller contract: triggers "Dance_n", "Walk_n", "Idle_n", "Running_n"; float "CycleOffset";
// layers 2 and 3 the right and left side poses, 4 the idle and 5 the running override, 6 the slump
// of a tired dancer (weight 1 - dance percent); the playback speed is the dance speed.
#include <string>

#include "platform/core/engine.h"
#include "platform/motion/animation.h"

namespace procession {

class FXCharacter : public Component {
 public:
  static constexpr int kRightSideLayer = 2;
  static constexpr int kLeftSideLayer = 3;
  static constexpr int kIdleLayer = 4;
  static constexpr int kRunningLayer = 5;
  static constexpr int kSlumpLayer = 6;

  Ref<AnimationController> animator;
  bool isLeader = false;
  bool isLeftSide = false;
  bool idleOverride = false;
  int idleAnimation = 0;
  bool runningOverride = false;
  int runningAnimation = 0;

  // No write compares with the old value: writing the same number fires its trigger again.
  int Dance() const { return dance_; }
  void SetDance(int dance);
  int Walk() const { return walk_; }
  void SetWalk(int walk);
  // Clamped to [0, 1] before it is stored.
  float DancePercent() const { return dancePercent_; }
  void SetDancePercent(float percent);
  float CycleOffset() const { return cycleOffset_; }
  void SetCycleOffset(float offset);
  float DanceSpeed() const { return danceSpeed_; }
  void SetDanceSpeed(float speed);
  // Passed on to the ragdoll switch on the same object.
  bool EnableRagdoll() const { return enableRagdoll_; }
  void SetEnableRagdoll(bool enable);

  void OnFirstFrame() override;

 private:
  void Fire(const char* prefix, int number);
  void SetLayer(int layer, float weight, int layerCount);

  float dancePercent_ = 0;
  float cycleOffset_ = 0;
  int dance_ = 0;
  int walk_ = 0;
  bool enableRagdoll_ = false;
  float danceSpeed_ = 0;
  std::string triggerName_;  // reused, so that firing a trigger allocates nothing once warm
};

}  // namespace procession
