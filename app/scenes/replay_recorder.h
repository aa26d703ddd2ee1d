#pragma once
// Records a visit of the game scene as a replay. Started first in the scene's build, it notes what a
// replay restores (the clocks, the random generator, the settings that change the run), then every
// input event delivered, every pause and resume of the window and every action the autoplay takes,
// each with the step it came in, and every judged press. At the end of the step a run ends in (with its result page) it
// takes the result and raises Finished once; a visit left before its run ends records nothing.
#include <functional>
#include <memory>
#include <string>

#include "dance/replay.h"
#include "platform/core/engine.h"

namespace procession {

class ReplayRecorder : public Component {
 public:
  // The settings keys a replay keeps beside the progress: those that change how presses are judged.
  // Only keys the store holds are kept, so a key added here later joins without a format change.
  static constexpr const char* kJudgingKeys[] = {"AudioOffsetMs", "VisualOffsetMs", "Judging"};

  // The live recorder: the last one created; empty once it is destroyed.
  static inline Ref<ReplayRecorder> instance;

  // Raised once, at the end of the step the run ended in.
  Delegate<const Replay&> Finished;
  // Where every recorder hands its finished replay after Finished, for the program to keep (the game
  // window saves them to the player's replays); none by default.
  static void SetFinishedSink(std::function<void(const Replay&)> sink) { sink_ = std::move(sink); }

  // Adds a recorder to `engine` and notes the state at the load; called by the scene's builder before
  // anything else, so that no other part of the scene has drawn a random number yet.
  static ReplayRecorder& Start(Engine& engine);

  // The autoplay is outside the game but draws from the game's random generator; a replay notes how
  // many outputs it took between the game's own draws, so that playing back takes as many. The
  // autoplay calls Begin at the start of its update, Action around each press or tap it makes, and
  // End when its update is over.
  void BeginAutoplayUpdate();
  void AutoplayAction(ReplayEvent::Kind kind, Vec2 position, const std::function<void()>& act);
  void EndAutoplayUpdate();

  // Set by the program that steps the scene: what it seeded the generator with and its step length.
  void SetSeed(uint64_t seed) { replay_.seed = seed; }
  void SetStep(double seconds) { replay_.step = seconds; }

  bool IsFinished() const { return finished_; }
  // The replay so far; whole once IsFinished.
  const Replay& Recording() const { return replay_; }

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroy() override;

 private:
  uint32_t StepNow() const;
  void NoteDraws();
  void EndOfStep();

  static inline std::function<void(const Replay&)> sink_;

  Replay replay_;
  uint64_t loadFrame_ = 0;
  uint64_t drawsCounted_ = 0;  // the generator's outputs accounted for, by the game or the autoplay
  int inputToken_ = 0;
  Delegate<bool>::Handle pauseToken_ = 0;
  int stepToken_ = 0;
  bool running_ = false;
  bool finished_ = false;
};

}  // namespace procession
