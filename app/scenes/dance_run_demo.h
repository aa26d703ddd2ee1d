#pragma once
// A dance run you can watch or play: the test level on a game page with both trails, the buttons,
// the grade word and the combo, and a result page with the five result texts. The run starts on
// its own shortly after the scene loads; F or the left arrow presses LEFT, J or the right arrow
// presses RIGHT, and a click or touch on a button presses it.
#include "platform/core/engine.h"

namespace procession {

inline constexpr const char* kDanceRunDemoScene = "dance-run-demo";
// Seconds of game time between the scene's load and the start of the run.
inline constexpr float kDanceRunDemoStartDelay = 0.75f;

void RegisterDanceRunDemo(Engine& engine);

}  // namespace procession
