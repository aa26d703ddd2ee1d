#pragma once
// The one table from keys and gamepad buttons to what they mean in the game. Scenes ask it whether
// a key means the action they listen to instead of naming keys, so every scene follows the same
// bindings. A key may carry several actions (the left arrow is LEFT in a run and Previous in a
// menu); the listener decides which one it takes.
#include <span>

namespace procession {

enum class GameAction {
  Left,      // the LEFT dance button
  Right,     // the RIGHT dance button
  Tap,       // the tap area
  Pause,     // pause or resume a run
  Next,      // menus: the next element
  Previous,  // menus: the previous element
  Confirm,   // menus: press the selected element
  Back,      // menus: leave
};

struct ActionBinding {
  int key = 0;  // a code of platform/canvas/pointer.h, or a character
  GameAction action = GameAction::Left;
};

class GameActionMap {
 public:
  static std::span<const ActionBinding> Bindings();
  static bool Means(int key, GameAction action);
};

}  // namespace procession
