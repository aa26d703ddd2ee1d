/*
 * Plays a recorded replay by walking one event list with two cursors. Posted input and window
 * pauses are handled at the end of the step before their own, while button presses, taps and
 * random draws are made in Update during their step. Each cursor passes over the kinds the other
 * handles, so both have to reach the end of the list. Steps are counted from the frame at which
 * the player was started.
 */
#include "app/scenes/replay_player.h"

#include "app/scenes/dance_autoplay.h"
#include "dance/ui_click_circle_area.h"
#include "platform/audio/application.h"
#include "platform/canvas/pointer.h"
#include "screens/ui_game.h"

namespace procession {

ReplayPlayer& ReplayPlayer::Start(Engine& engine, std::shared_ptr<const Replay> replay) {
  // The frame must be noted before Begin, which already posts the events of steps 0 and 1 by
  // counting from it.
  ReplayPlayer& player = engine.CreateObject("Replay Player").AddComponent<ReplayPlayer>();
  player.replay = std::move(replay);
  player.loadFrame_ = engine.FrameCount();
  instance = Ref<ReplayPlayer>(&player);
  player.Begin();
  return player;
}

bool ReplayPlayer::IsDone() const {
  if (!replay) return true;
  return nextInput_ == replay->events.size() && nextAction_ == replay->events.size();
}

uint32_t ReplayPlayer::StepNow() const { return static_cast<uint32_t>(Owner().GetEngine().FrameCount() - loadFrame_); }

void ReplayPlayer::Begin() {
  // An event is posted at the end of the step before its own: then it is delivered in its step
  // whatever its time stamp says, as it was when recorded.
  PostInputUpTo(StepNow() + 1);
  stepToken_ = Owner().GetEngine().AddEndOfStepHook([this] { PostInputUpTo(StepNow() + 1); });
}

void ReplayPlayer::OnDestroy() {
  // The hook captures this object, so it must not outlive it; a token of 0 means Begin never added
  // one.
  if (stepToken_ != 0) Owner().GetEngine().RemoveEndOfStepHook(stepToken_);
}

void ReplayPlayer::PostInputUpTo(uint32_t step) {
  if (!replay) return;
  const auto& events = replay->events;
  Engine& engine = Owner().GetEngine();
  for (; nextInput_ < events.size() && events[nextInput_].step <= step; ++nextInput_) {
    const ReplayEvent& e = events[nextInput_];
    if (e.kind == ReplayEvent::Kind::Input) engine.PostInput(e.input);
    if (e.kind == ReplayEvent::Kind::Pause) Application::SetPaused(e.count != 0);
  }
  // Passing the autoplay events that follow, even those of later steps, lets this cursor reach the
  // end when no input is left, which IsDone relies on.
  auto betweenSteps = [](const ReplayEvent& e) {
    return e.kind == ReplayEvent::Kind::Input || e.kind == ReplayEvent::Kind::Pause;
  };
  while (nextInput_ < events.size() && !betweenSteps(events[nextInput_])) ++nextInput_;
}

void ReplayPlayer::Update() {
  if (!replay) return;
  const auto& events = replay->events;
  const uint32_t now = StepNow();
  for (; nextAction_ < events.size() && events[nextAction_].step <= now; ++nextAction_) {
    const ReplayEvent& e = events[nextAction_];
    UIGame* game = UIGame::instance.Get();
    switch (e.kind) {
      case ReplayEvent::Kind::Input:
      case ReplayEvent::Kind::Pause: break;
      // Moves the generator on by as many outputs as the autoplay took, so the game's next draw
      // matches the recorded one.
      case ReplayEvent::Kind::Draws: Owner().GetEngine().RandomGen().Skip(e.count); break;
      case ReplayEvent::Kind::Left:
        if (game) game->OnDanceButtonL();
        break;
      case ReplayEvent::Kind::Right:
        if (game) game->OnDanceButtonR();
        break;
      case ReplayEvent::Kind::Tap: {
        UIClickCircleArea* area = nullptr;
        for (const auto& root : Owner().GetEngine().Roots())
          if ((area = detail::FindTapArea(*root))) break;
        PointerEvent tap;
        tap.position = e.position;
        // Without a tap area under any root the tap is dropped, yet the cursor still moves on.
        if (area) area->OnPointerDown(tap);
        break;
      }
    }
  }
}

}  // namespace procession
