#pragma once
// Pointer and key input as the engine queues and delivers it.
#include "platform/core/math.h"

namespace procession {

// Pointer and key input, stamped with the real-clock moment it happened.
struct InputEvent {
  enum class Kind { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp, Quit };
  Kind kind = Kind::PointerDown;
  double time = 0;  // real clock, seconds
  Vec2 position;    // canvas units for pointer events
  int pointerId = 0;
  int key = 0;
};

}  // namespace procession
