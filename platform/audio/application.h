#pragma once
// The application's pause state, as the window reports it (focus lost, minimised, sent to the
// background) and as components hear it. Pausing stops the current engine's game clock (time scale
// 0) and the current audio system's output; every sound and every scaled wait resumes where it was.
// Real-time clocks run on, so the interface stays alive while paused.
#include "platform/core/engine.h"

namespace procession {

class Application {
 public:
  static bool Paused();
  // A change raises PauseChanged with the new state; writing the current state does nothing. The
  // time scale in force when pausing comes back on resume.
  static void SetPaused(bool paused);
  static Delegate<bool>& PauseChanged();
};

}  // namespace procession
