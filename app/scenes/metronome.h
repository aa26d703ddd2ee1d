#pragma once
#include "platform/core/engine.h"

namespace procession {
// "metronome": one object whose routine logs a line on every beat of 0.5 s, on the routine's own
// timeline. The smallest scene that shows the frame step, routines and the log working together.
void RegisterMetronome(Engine& engine);
}  // namespace procession
