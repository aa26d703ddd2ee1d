#pragma once
// Plays a replay's events back into the freshly loaded game scene: each input event is posted so
// that it is delivered in the step it was, each pause of the window is made just before its step, and the autoplay's
// presses, taps and random draws are made during the updates of their step, in their order. Made right after the
// scene's load, where the autoplay was, so that its update comes where the autoplay's came.
#include <memory>

#include "dance/replay.h"
#include "platform/core/engine.h"

namespace procession {

class ReplayPlayer : public Component {
 public:
  // The live player: the last one started; empty once it is destroyed.
  static inline Ref<ReplayPlayer> instance;

  std::shared_ptr<const Replay> replay;

  // Adds a player for `replay` to `engine`; call right after the scene's load.
  static ReplayPlayer& Start(Engine& engine, std::shared_ptr<const Replay> replay);

  // True once every event has been played.
  bool IsDone() const;

  void Update() override;
  void OnDestroy() override;

 private:
  void Begin();
  uint32_t StepNow() const;
  // Posts the input events and makes the pauses of the steps up to `step`.
  void PostInputUpTo(uint32_t step);

  uint64_t loadFrame_ = 0;
  size_t nextInput_ = 0;   // the first input event not yet posted
  size_t nextAction_ = 0;  // the first autoplay event not yet played
  int stepToken_ = 0;
};

}  // namespace procession
