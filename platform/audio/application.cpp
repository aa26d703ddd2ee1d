/*
 * Keeps one process-wide pause state and applies each change to the current engine's clock, then
 * the audio system, then the PauseChanged listeners.
 */
#include "platform/audio/application.h"

#include "platform/audio/audio.h"

namespace procession {

namespace {
struct PauseState {
  bool paused = false;
  float scaleBefore = 1;
  Delegate<bool> changed;
};
PauseState& State() {
  static PauseState state;
  return state;
}
}  // namespace

bool Application::Paused() { return State().paused; }

Delegate<bool>& Application::PauseChanged() { return State().changed; }

void Application::SetPaused(bool paused) {
  PauseState& s = State();
  if (s.paused == paused) return;
  s.paused = paused;
  if (Engine* engine = Engine::CurrentOrNull()) {
    if (paused) {
      s.scaleBefore = engine->TimeScale();
      engine->SetTimeScale(0);
    } else if (engine->TimeScale() == 0) {
      // Reached only while the scale is still 0, so a different scale set during the pause stays
      // in force.
      engine->SetTimeScale(s.scaleBefore);
    }
  }
  if (AudioSystem* audio = AudioSystem::CurrentOrNull()) audio->SetPaused(paused);
  s.changed(paused);
}

}  // namespace procession
