#pragma once
// Pointer and key input, and files dropped on the window, as the engine queues and delivers them.
#include <string>

#include "platform/core/math.h"

namespace procession {

// Pointer and key input, stamped with the real-clock moment it happened.
struct InputEvent {
  // FileDrop: a file dropped on the window, named by `path`; no part of a run, so never recorded.
  enum class Kind { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp, Quit, FileDrop };
  Kind kind = Kind::PointerDown;
  double time = 0;  // real clock, seconds
  Vec2 position;    // canvas units for pointer events
  int pointerId = 0;
  int key = 0;
  std::string path;  // FileDrop: the dropped file as the system names it
};

}  // namespace procession
