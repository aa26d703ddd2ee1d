/*
 * Answers which actions a key stands for and lets the player change that. The rebindable slots
 * take their codes from the settings, the fixed keys are added after them, and the result is
 * cached in one static table. Lookups go through Current, which rebuilds the table when the
 * settings' revision has changed, so BindKey and ResetKeyBindings only write settings and leave
 * the rebuilding to it. BindKey refuses a key reserved for the menus or held by another action's
 * slot.
 */
#include "screens/game_action_map.h"

#include <cctype>
#include <set>
#include <utility>

#include "platform/canvas/pointer.h"
#include "platform/core/log.h"
#include "platform/io/settings.h"
#include "util/text_utils.h"

namespace procession {

namespace {

using A = GameAction;

// clang-format off
constexpr BindingSlot kSlots[] = {
    {"KeyLeft1", A::Left, 'f', false},
    {"KeyLeft2", A::Left, keys::kLeft, false},
    {"KeyRight1", A::Right, 'j', false},
    {"KeyRight2", A::Right, keys::kRight, false},
    {"KeyTap1", A::Tap, keys::kSpace, false},
    {"KeyTap2", A::Tap, 0, false},
    {"KeyPause", A::Pause, keys::kEscape, false},
    {"PadLeft", A::Left, keys::kPadLeftShoulder, true},
    {"PadRight", A::Right, keys::kPadRightShoulder, true},
    {"PadTap", A::Tap, keys::kPadA, true},
};
// clang-format on

// Keys that mean what they mean whatever the slots hold: the menus' keys, and the d-pad's and
// Start's run meanings, which go with the menus' d-pad.
constexpr ActionBinding kFixed[] = {
    {keys::kPadLeft, A::Left},    {keys::kPadRight, A::Right},   {keys::kPadStart, A::Pause},
    {keys::kTab, A::Next},        {keys::kDown, A::Next},        {keys::kRight, A::Next},
    {keys::kPadDown, A::Next},    {keys::kPadRight, A::Next},    {keys::kUp, A::Previous},
    {keys::kLeft, A::Previous},   {keys::kPadUp, A::Previous},   {keys::kPadLeft, A::Previous},
    {keys::kReturn, A::Confirm},  {keys::kPadA, A::Confirm},     {keys::kEscape, A::Back},
    {keys::kBackspace, A::Back},  {keys::kPadB, A::Back},        {keys::kUp, A::RowUp},
    {keys::kPadUp, A::RowUp},     {keys::kDown, A::RowDown},     {keys::kTab, A::RowDown},
    {keys::kPadDown, A::RowDown}, {keys::kLeft, A::ValueDown},   {keys::kPadLeft, A::ValueDown},
    {keys::kRight, A::ValueUp},   {keys::kPadRight, A::ValueUp},
};

// A cache for one revision of the settings. bindings and codes are rebuilt together; warned is
// kept across rebuilds.
struct Table {
  uint64_t revision = 0;
  std::vector<ActionBinding> bindings;
  std::vector<int> codes;                        // per slot
  std::set<std::pair<std::string, int>> warned;  // (setting, stored value) already told
};

Table& TheTable() {
  static Table table;
  return table;
}

// Letters are kept lower case: the keyboard reports them so, and "F" in a file means the F key.
int Normalise(int code) { return code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code; }

// Gives a slot's code, falling back to its default when the setting is missing, is not an int or
// names no key of the slot's device. A stored 70, 'F', is read as 102, 'f'; a stored 0 is kept and
// leaves the slot unbound.
int ReadSlot(const BindingSlot& slot, Table& table) {
  if (!Settings::HasInt(slot.settingKey)) {
    Settings::GetInt(slot.settingKey, slot.defaultCode);  // a value that is no int warns there
    return slot.defaultCode;
  }
  const int stored = Settings::GetInt(slot.settingKey, slot.defaultCode);
  const int code = Normalise(stored);
  if (code == 0 || GameActionMap::NamesKey(code, slot.pad)) return code;
  // emplace reports whether the pair is new, and warned outlives rebuilds, so the same bad value
  // in a setting is logged once, however often the table is rebuilt.
  if (table.warned.emplace(slot.settingKey, stored).second)
    Log::Warning(std::string("settings: '") + slot.settingKey + "' is " + std::to_string(stored) + ", which names no " +
                 (slot.pad ? "gamepad button" : "key") + "; using " + GameActionMap::KeyName(slot.defaultCode));
  return slot.defaultCode;
}

const Table& Current() {
  Table& table = TheTable();
  const uint64_t revision = Settings::Revision();
  // The empty check forces the first build even if the settings' revision equals 0, the table's
  // starting value; after a build, kFixed keeps the list from being empty.
  if (table.revision == revision && !table.bindings.empty()) return table;
  table.revision = revision;
  table.bindings.clear();
  table.codes.clear();
  for (const BindingSlot& slot : kSlots) {
    const int code = ReadSlot(slot, table);
    // Stored before the skip below, so that unbound slots keep their place and codes lines up with
    // kSlots by index.
    table.codes.push_back(code);
    if (code == 0) continue;
    table.bindings.push_back({code, slot.action});
    // Upper-case letters arrive with Shift or Caps Lock held.
    if (code >= 'a' && code <= 'z') table.bindings.push_back({code - 'a' + 'A', slot.action});
  }
  table.bindings.insert(table.bindings.end(), std::begin(kFixed), std::end(kFixed));
  return table;
}

}  // namespace

std::span<const BindingSlot> GameActionMap::Slots() { return kSlots; }

const BindingSlot* GameActionMap::FindSlot(const std::string& settingKey) {
  for (const BindingSlot& slot : kSlots)
    if (settingKey == slot.settingKey) return &slot;
  return nullptr;
}

// The span points into the cached table: the first lookup after a settings change rebuilds it, so
// do not hold the span across one.
std::span<const ActionBinding> GameActionMap::Bindings() { return Current().bindings; }

// Looks for the exact pair, since one key can carry several actions: by default the left arrow is
// Left, Previous and ValueDown.
bool GameActionMap::Means(int key, GameAction action) {
  for (const ActionBinding& b : Current().bindings)
    if (b.key == key && b.action == action) return true;
  return false;
}

int GameActionMap::Code(const BindingSlot& slot) {
  const Table& table = Current();
  // The index comes from the slot's address, so slot must be an element of kSlots, as Slots and
  // FindSlot give, and not a copy.
  return table.codes[static_cast<size_t>(&slot - kSlots)];
}

// Whether a code can be bound on the given device. Pad codes are accepted as one range from kPadA
// to kPadRight. Upper-case letters are rejected; ReadSlot and BindKey lower them with Normalise
// first.
bool GameActionMap::NamesKey(int code, bool pad) {
  if (pad) return code >= keys::kPadA && code <= keys::kPadRight;
  if (code > ' ' && code <= '~') return !(code >= 'A' && code <= 'Z');
  switch (code) {
    case keys::kSpace:
    case keys::kTab:
    case keys::kEscape:
    case keys::kBackspace:
    case keys::kLeft:
    case keys::kRight:
    case keys::kUp:
    case keys::kDown:
    case keys::kReturn: return true;
    default: return false;
  }
}

// Keys that BindKey keeps for the menus. The left and right arrows and Pad A also act in menus but
// are not listed: they are slot defaults, and the player can bind them.
bool GameActionMap::IsMenuKey(int code) {
  switch (code) {
    case keys::kTab:
    case keys::kUp:
    case keys::kDown:
    case keys::kReturn:
    case keys::kBackspace:
    case keys::kPadUp:
    case keys::kPadDown:
    case keys::kPadLeft:
    case keys::kPadRight:
    case keys::kPadB:
    case keys::kPadStart: return true;
    default: return false;
  }
}

std::string GameActionMap::KeyName(int code) {
  switch (code) {
    case 0: return "none";
    case keys::kSpace: return "Space";
    case keys::kTab: return "Tab";
    case keys::kEscape: return "Escape";
    case keys::kBackspace: return "Backspace";
    case keys::kLeft: return "Left arrow";
    case keys::kRight: return "Right arrow";
    case keys::kUp: return "Up arrow";
    case keys::kDown: return "Down arrow";
    case keys::kReturn: return "Enter";
    case keys::kF11: return "F11";
    case keys::kPadA: return "Pad A";
    case keys::kPadB: return "Pad B";
    case keys::kPadX: return "Pad X";
    case keys::kPadY: return "Pad Y";
    case keys::kPadBack: return "Pad Back";
    case keys::kPadStart: return "Pad Start";
    case keys::kPadLeftShoulder: return "Pad LB";
    case keys::kPadRightShoulder: return "Pad RB";
    case keys::kPadUp: return "Pad Up";
    case keys::kPadDown: return "Pad Down";
    case keys::kPadLeft: return "Pad Left";
    case keys::kPadRight: return "Pad Right";
    default: break;
  }
  if (code > ' ' && code <= '~') return std::string(1, static_cast<char>(std::toupper(code)));
  return "key " + std::to_string(code);
}

// The translated name in logical order, which BindKey puts into its messages; ShownKeyName
// reorders it for right-to-left languages.
std::string GameActionMap::KeyNameText(int code) {
  const std::string name = KeyName(code);
  // A letter, a digit or a sign of the keyboard reads the same in every language; so does F11.
  if ((code > ' ' && code <= '~') || code == keys::kF11) return name;
  if (name.rfind("key ", 0) == 0) {
    const std::string number = std::to_string(code);
    return TextUtils::LocLogical("key {code}", {{"code", number}});
  }
  return TextUtils::LocLogical(name);
}

std::string GameActionMap::ShownKeyName(int code) {
  const Localisation& l = Localisation::Current();
  const std::string text = KeyNameText(code);
  return l.IsRightToLeft(l.Language()) ? Localisation::ReorderRightToLeft(text) : text;
}

const char* GameActionMap::ActionName(GameAction action) {
  switch (action) {
    case A::Left: return "LEFT";
    case A::Right: return "RIGHT";
    case A::Tap: return "Tap";
    case A::Pause: return "Pause";
    case A::Next: return "Next";
    case A::Previous: return "Previous";
    case A::Confirm: return "Confirm";
    case A::Back: return "Back";
    case A::RowUp: return "RowUp";
    case A::RowDown: return "RowDown";
    case A::ValueDown: return "ValueDown";
    case A::ValueUp: return "ValueUp";
  }
  return "";
}

// Tries to give code to slot, writing the setting only after the checks pass. Escape for a
// keyboard slot and Pad B for a pad slot cancel the attempt, so neither can be bound here.
BindResult BindKey(const BindingSlot& slot, int code) {
  code = Normalise(code);
  if (code == keys::kEscape && !slot.pad) return {BindOutcome::Cancelled, ""};
  if (code == keys::kPadB && slot.pad) return {BindOutcome::Cancelled, ""};
  const std::string name = GameActionMap::KeyNameText(code);
  if (!GameActionMap::NamesKey(code, slot.pad))
    return {BindOutcome::Refused,
            TextUtils::Loc(slot.pad ? "{key} is not a gamepad button" : "{key} is not a key of the keyboard",
                           {{"key", name}})};
  if (GameActionMap::IsMenuKey(code))
    return {BindOutcome::Refused, TextUtils::Loc("{key} belongs to the menus", {{"key", name}})};
  for (const BindingSlot& other : GameActionMap::Slots()) {
    // Slots of the same action may share a key, so KeyLeft2 can take 'f' while KeyLeft1 has it;
    // KeyRight1 could not.
    if (&other == &slot || other.action == slot.action) continue;
    if (GameActionMap::Code(other) == code) {
      const std::string action = TextUtils::LocLogical(GameActionMap::ActionName(other.action));
      return {BindOutcome::Refused, TextUtils::Loc("{key} is bound to {action}", {{"key", name}, {"action", action}})};
    }
  }
  Settings::SetInt(slot.settingKey, code);
  return {BindOutcome::Bound, ""};
}

// Writes the defaults straight to the settings, past BindKey's checks, which would treat
// KeyPause's Escape as a cancel.
void ResetKeyBindings() {
  for (const BindingSlot& slot : GameActionMap::Slots()) Settings::SetInt(slot.settingKey, slot.defaultCode);
}

}  // namespace procession
