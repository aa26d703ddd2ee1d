#pragma once
// The screen widgets together: a level page of four entries (the first two unlocked), a switch, a
// button that counts its clicks and double clicks, a pop-tip area fed every second and floating
// numbers over a moving point. The mouse hovers, presses and double-clicks; Tab and the arrows move
// the selection and Return presses. The demo keeps its progress in memory, never in the player's
// settings file. The vendor services start as in the game, on their offline backends.
#include "platform/core/engine.h"

namespace procession {

inline constexpr const char* kScreensDemoScene = "screens-demo";

void RegisterScreensDemo(Engine& engine);

}  // namespace procession
