#pragma once
// The one table from keys and gamepad buttons to what they mean in the game. Scenes ask it whether
// a key means the action they listen to instead of naming keys, so every scene follows the same
// bindings. A key may carry several actions (the left arrow is LEFT in a run and Previous in a
// menu); the listener decides which one it takes.
//
// The run's keys (LEFT, RIGHT, Tap, Pause) come from the settings store, one slot per setting key,
// each holding a code of platform/canvas/pointer.h or a character; 0 binds nothing. The menus' own
// keys (arrows, Tab, Enter, Escape, Backspace, the d-pad, A, B, Start) are fixed, so no binding can
// lock a player out of the pages that change the bindings.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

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
  // A list of settings: up and down choose a row, left and right change it.
  RowUp,
  RowDown,
  ValueDown,
  ValueUp,
};

struct ActionBinding {
  int key = 0;  // a code of platform/canvas/pointer.h, or a character
  GameAction action = GameAction::Left;
};

// A bindable slot: the setting that holds its code, the action, the code it has by default, and
// whether it takes a gamepad button (else a keyboard key).
struct BindingSlot {
  const char* settingKey;
  GameAction action;
  int defaultCode;
  bool pad;
};

class GameActionMap {
 public:
  // KeyLeft1, KeyLeft2, KeyRight1, KeyRight2, KeyTap1, KeyTap2, KeyPause, PadLeft, PadRight, PadTap.
  static std::span<const BindingSlot> Slots();
  // The slot whose setting is `settingKey`; null when none is.
  static const BindingSlot* FindSlot(const std::string& settingKey);

  // The whole table as the settings hold it now: the slots' codes, then the fixed keys. Rebuilt
  // when the settings change; a stored code that names no key of its slot's device reads as the
  // slot's default, with one warning per stored value.
  static std::span<const ActionBinding> Bindings();
  static bool Means(int key, GameAction action);
  // The code a slot holds now (its default when the stored one is not usable).
  static int Code(const BindingSlot& slot);

  // True when `code` names a key of the device (keyboard or gamepad) that a slot may hold.
  static bool NamesKey(int code, bool pad);
  // True for the menus' own keys, which no slot may take.
  static bool IsMenuKey(int code);
  // How a key is named in English, as the README and the log name it: "F", "Left arrow", "Space",
  // "Pad A", "none".
  static std::string KeyName(int code);
  // The key's name in the current language, in reading order: the form a term's parameter takes.
  static std::string KeyNameText(int code);
  // The key's name in the current language, ready for display (key caps, the options page).
  static std::string ShownKeyName(int code);
  // The name of an action as the options page labels it ("LEFT", "RIGHT", "Tap", ...).
  static const char* ActionName(GameAction action);
};

// Binding one slot, as the options page does it: a press either binds, is refused, or cancels.
enum class BindOutcome { Bound, Cancelled, Refused };
struct BindResult {
  BindOutcome outcome = BindOutcome::Refused;
  std::string line;  // what the player is told: empty when bound or cancelled
};

// Binds `code` to `slot` and stores it: Escape cancels, a menu key or a key of the other device is
// refused, and so is a key a slot of another action holds ("J is bound to RIGHT"). A failed store
// is told in the log by the store; the binding still holds for this session.
BindResult BindKey(const BindingSlot& slot, int code);
// Stores every slot's default: F and the left arrow, J and the right arrow, Space, Escape, the
// shoulders and A.
void ResetKeyBindings();

}  // namespace procession
