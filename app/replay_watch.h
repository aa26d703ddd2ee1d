#pragma once
// Watching a replay in the game window. A request (the result page's or a level entry's Watch) is
// started between frames: the settings move into memory with the replay's values, so the watched
// run neither reads the player's judging settings nor stores progress; the clocks, the random
// generator and the time scale go back to the replay's load, the game scene is loaded afresh and a
// ReplayPlayer plays the events into it; what came before the run is stepped at once, unseen, up to
// a moment before it. Live input is not posted while the watched run lasts (it
// would change the run); Escape leaves at any moment, back to a fresh menu with the player's own
// settings. Once the watched run is over, input reaches its result page as usual; a scene loaded
// from there (Restart) ends the watch too.
#include <memory>
#include <vector>

#include "dance/replay.h"
#include "platform/core/engine.h"
#include "platform/core/input_event.h"

namespace procession {

class ReplayWatch {
 public:
  // Asks for `replay` to be watched from the next frame on. A replay of other level files is
  // refused with one log line.
  static void Request(std::shared_ptr<const Replay> replay);
  static bool IsWatching();
  // Starts a requested watch, and ends one whose scene has been replaced. Called between frames.
  static void BetweenFrames(Engine& engine);
  // Takes out of `events` what must not reach a watched run; an Escape press among them leaves.
  static void FilterLiveInput(Engine& engine, std::vector<InputEvent>& events);
  // Ends the watch and loads the game scene afresh with the player's own settings.
  static void Leave(Engine& engine);
};

}  // namespace procession
