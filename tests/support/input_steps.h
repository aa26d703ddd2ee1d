#pragma once
// Input as the window hands it over, one event a step: the event carries the engine's real time now,
// so the step that follows delivers it.
#include "platform/core/engine.h"
#include "platform/core/input_event.h"
#include "platform/core/math.h"

namespace procession::testing {

inline void PostAndStep(Engine& engine, InputEvent::Kind kind, int key = 0, Vec2 at = {}) {
  InputEvent event;
  event.kind = kind;
  event.key = key;
  event.position = at;
  event.time = engine.RealNow();
  engine.PostInput(event);
  engine.Step();
}

// A key pressed and let go, a step each.
inline void PressKey(Engine& engine, int key) {
  PostAndStep(engine, InputEvent::Kind::KeyDown, key);
  PostAndStep(engine, InputEvent::Kind::KeyUp, key);
}

}  // namespace procession::testing
