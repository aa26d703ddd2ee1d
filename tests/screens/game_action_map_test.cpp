/*
 * Checks how key codes become game actions through a table of binding slots kept in the settings.
 * Means asks whether a key triggers an action, Code reads one slot and falls back to its default,
 * and BindKey tries to store a new key and answers bound, refused or cancelled. The run's actions
 * follow the slots, while the menus' keys stay as they are whatever is bound. Key names and
 * refusal lines follow the current language.
 */
#include "screens/game_action_map.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/canvas/pointer.h"
#include "platform/core/log.h"
#include "platform/io/localisation.h"
#include "platform/io/settings.h"

namespace procession {
namespace {

// Each test on its own settings, kept in memory.
class GameActionMapTest : public ::testing::Test {
 protected:
  GameActionMapTest() : store_("") { Settings::SetCurrent(&store_); }
  // The pointer is cleared before store_ is destroyed, so nothing reads settings through a dead
  // store afterwards.
  ~GameActionMapTest() override { Settings::SetCurrent(nullptr); }
  static const BindingSlot& Slot(const char* key) {
    const BindingSlot* slot = GameActionMap::FindSlot(key);
    EXPECT_NE(slot, nullptr) << key;
    return *slot;
  }
  SettingsStore store_;
};

TEST_F(GameActionMapTest, EveryDeviceReachesTheRunsActions) {
  struct Case {
    int key;
    GameAction action;
  };
  // One key may serve two actions: Pad A is both Tap and Confirm, so a caller has to ask about the
  // action it wants and cannot expect a single answer per key.
  const Case bound[] = {
      {'f', GameAction::Left},
      {'F', GameAction::Left},
      {keys::kLeft, GameAction::Left},
      {keys::kPadLeftShoulder, GameAction::Left},
      {keys::kPadLeft, GameAction::Left},
      {'j', GameAction::Right},
      {keys::kRight, GameAction::Right},
      {keys::kPadRightShoulder, GameAction::Right},
      {keys::kPadRight, GameAction::Right},
      {keys::kSpace, GameAction::Tap},
      {keys::kPadA, GameAction::Tap},
      {keys::kEscape, GameAction::Pause},
      {keys::kPadStart, GameAction::Pause},
      {keys::kTab, GameAction::Next},
      {keys::kPadDown, GameAction::Next},
      {keys::kUp, GameAction::Previous},
      {keys::kReturn, GameAction::Confirm},
      {keys::kPadA, GameAction::Confirm},
      {keys::kPadB, GameAction::Back},
  };
  for (const Case& c : bound) EXPECT_TRUE(GameActionMap::Means(c.key, c.action)) << c.key;
}

TEST_F(GameActionMapTest, KeysMeanNothingTheyAreNotBoundTo) {
  EXPECT_FALSE(GameActionMap::Means('f', GameAction::Right));
  EXPECT_FALSE(GameActionMap::Means(keys::kSpace, GameAction::Left));
  EXPECT_FALSE(GameActionMap::Means(keys::kReturn, GameAction::Tap)) << "Enter confirms menus; it taps nothing";
  EXPECT_FALSE(GameActionMap::Means('x', GameAction::Left));
  // Zero is what an unbound slot holds, so it must not act as a key.
  EXPECT_FALSE(GameActionMap::Means(0, GameAction::Pause));
}

TEST_F(GameActionMapTest, StoredCodesBindTheRunsActionsAndTheMenusKeepTheirKeys) {
  Settings::SetInt("KeyLeft1", 'a');
  Settings::SetInt("KeyRight2", 'L');  // a letter as written by hand: the key, whatever the case
  // This slot is empty by default, so Up is added to Tap without replacing a key, and it keeps its
  // menu meaning as well.
  Settings::SetInt("KeyTap2", keys::kUp);
  Settings::SetInt("PadTap", keys::kPadX);
  EXPECT_TRUE(GameActionMap::Means('a', GameAction::Left));
  EXPECT_TRUE(GameActionMap::Means('A', GameAction::Left));
  EXPECT_FALSE(GameActionMap::Means('f', GameAction::Left)) << "the old key lets go";
  EXPECT_TRUE(GameActionMap::Means('l', GameAction::Right));
  EXPECT_FALSE(GameActionMap::Means(keys::kRight, GameAction::Right));
  EXPECT_TRUE(GameActionMap::Means(keys::kRight, GameAction::Next)) << "the arrows still move through menus";
  EXPECT_TRUE(GameActionMap::Means(keys::kUp, GameAction::Tap));
  EXPECT_TRUE(GameActionMap::Means(keys::kUp, GameAction::Previous));
  EXPECT_TRUE(GameActionMap::Means(keys::kPadX, GameAction::Tap));
  EXPECT_FALSE(GameActionMap::Means(keys::kPadA, GameAction::Tap));
  EXPECT_TRUE(GameActionMap::Means(keys::kPadA, GameAction::Confirm)) << "A still presses menu buttons";
}

TEST_F(GameActionMapTest, ACodeThatNamesNoKeyReadsAsTheDefaultWithOneWarning) {
  struct Case {
    const char* key;
    int stored;
    int reads;
  };
  const Case cases[] = {
      {"KeyLeft1", 0x7fffff, 'f'},
      {"KeyRight1", keys::kPadA, 'j'},  // a gamepad button in a keyboard slot
      {"PadLeft", 'q', keys::kPadLeftShoulder},
      {"KeyPause", -3, keys::kEscape},
      {"KeyTap2", 0, 0},  // 0 binds nothing, and is no fault
  };
  // A stored code can fail by naming no key at all or by belonging to the other device. The slot
  // then reads as its default: 0x7fffff in KeyLeft1 reads as 'f', and 'q' in PadLeft as the left
  // shoulder.
  for (const Case& c : cases) {
    LogCapture log;
    Settings::SetInt(c.key, c.stored);
    EXPECT_EQ(GameActionMap::Code(Slot(c.key)), c.reads) << c.key;
    // Means consults the bindings too, so this call and the one after the next write are further
    // chances to warn; the total must still be one.
    GameActionMap::Means('x', GameAction::Left);
    Settings::SetInt("Unrelated", c.stored);  // a new revision reads the table again
    GameActionMap::Means('x', GameAction::Left);
    // Equal values mean the code was accepted: KeyTap2 stores 0 and reads 0, so no warning is due.
    EXPECT_EQ(log.Count(LogLevel::Warning), c.reads == c.stored ? 0u : 1u) << c.key;
    Settings::DeleteKey(c.key);
  }
}

TEST_F(GameActionMapTest, BindingRefusesConflictsAndMenuKeysAndCancelsOnEscape) {
  struct Case {
    const char* slot;
    int code;
    BindOutcome outcome;
    const char* line;
    // When Bound this is the new key; after a refusal or a cancel it is the key held before, such
    // as 0 for the empty KeyTap2.
    int holds;  // the slot's code afterwards
  };
  // Each row starts from the defaults, since the loop deletes the slot it touched. That is why the
  // second row ends on 'f' and not on the 'a' bound just before. A refusal names its reason:
  // another action's key, a menu key, or a key of the wrong device. Escape cancels a keyboard slot
  // and Pad B a gamepad slot; Escape does so even though it is also the default of KeyPause, so
  // the cancel comes ahead of the conflict check.
  const Case cases[] = {
      {"KeyLeft1", 'a', BindOutcome::Bound, "", 'a'},
      {"KeyLeft1", 'J', BindOutcome::Refused, "J is bound to RIGHT", 'f'},
      {"KeyTap2", keys::kLeft, BindOutcome::Refused, "Left arrow is bound to LEFT", 0},
      {"KeyTap1", keys::kEscape, BindOutcome::Cancelled, "", keys::kSpace},
      {"KeyPause", 'p', BindOutcome::Bound, "", 'p'},
      {"KeyLeft2", 'f', BindOutcome::Bound, "", 'f'},  // its own action's other key: no conflict
      {"KeyRight1", keys::kReturn, BindOutcome::Refused, "Enter belongs to the menus", 'j'},
      {"KeyRight1", keys::kPadA, BindOutcome::Refused, "Pad A is not a key of the keyboard", 'j'},
      {"PadLeft", keys::kPadA, BindOutcome::Refused, "Pad A is bound to Tap", keys::kPadLeftShoulder},
      {"PadLeft", keys::kPadY, BindOutcome::Bound, "", keys::kPadY},
      {"PadLeft", keys::kPadB, BindOutcome::Cancelled, "", keys::kPadLeftShoulder},
      {"PadRight", keys::kPadDown, BindOutcome::Refused, "Pad Down belongs to the menus", keys::kPadRightShoulder},
      {"PadTap", 'x', BindOutcome::Refused, "X is not a gamepad button", keys::kPadA},
  };
  for (const Case& c : cases) {
    const BindResult r = BindKey(Slot(c.slot), c.code);
    EXPECT_EQ(r.outcome, c.outcome) << c.slot << " " << GameActionMap::KeyName(c.code);
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(GameActionMap::Code(Slot(c.slot)), c.holds) << c.slot;
    // Without this a bound key would stay and cause conflicts in later rows.
    Settings::DeleteKey(c.slot);
  }
}

// The lines and names come from the shipped tables: in Hebrew the whole line is laid out right to
// left once, with the Latin key name where a reader of Hebrew expects it; English reads as above.
TEST_F(GameActionMapTest, KeyNamesAndRefusalsReadInTheCurrentLanguage) {
  Localisation loc;
  // The cases below switch between en, he and ar, so the test stops here unless three are loaded.
  ASSERT_EQ(loc.LoadFolder(std::filesystem::path(PROCESSION_ASSET_DIR) / "localisation"), 3);
  Localisation::SetCurrent(&loc);
  struct Case {
    const char* language;
    int code;
    const char* written;  // the name in reading order
  };
  const Case names[] = {
      {"en", keys::kSpace, "Space"},   {"en", 'f', "F"},           {"en", 500, "key 500"},
      {"he", keys::kSpace, "רווח"},    {"he", 'f', "F"},           {"he", keys::kPadA, "שלט A"},
      {"ar", keys::kLeft, "سهم يسار"}, {"ar", 500, "المفتاح 500"}, {"ar", keys::kF11, "F11"},
  };
  for (const Case& c : names) {
    ASSERT_TRUE(loc.SetLanguage(c.language));
    // KeyNameText keeps reading order, while ShownKeyName is the same name reordered for display
    // when the language runs right to left. A code without a name falls back to its number, as 500
    // does.
    EXPECT_EQ(GameActionMap::KeyNameText(c.code), c.written) << c.language;
    EXPECT_EQ(GameActionMap::ShownKeyName(c.code),
              loc.IsRightToLeft(c.language) ? Localisation::ReorderRightToLeft(c.written) : c.written);
  }
  ASSERT_TRUE(loc.SetLanguage("he"));
  EXPECT_EQ(BindKey(Slot("KeyLeft1"), 'J').line, Localisation::ReorderRightToLeft("J כבר משויך לימין"));
  EXPECT_EQ(BindKey(Slot("KeyTap2"), keys::kLeft).line, Localisation::ReorderRightToLeft("חץ שמאלה כבר משויך לשמאל"));
  EXPECT_EQ(GameActionMap::KeyName(keys::kLeft), "Left arrow") << "the log's and the README's name stays English";
  ASSERT_TRUE(loc.SetLanguage("ar"));
  EXPECT_EQ(BindKey(Slot("PadTap"), 'x').line, Localisation::ReorderRightToLeft("X ليس زرًا في يد التحكم"));
  // loc is a local, so the global pointer has to let go of it before the test returns.
  Localisation::SetCurrent(nullptr);
}

TEST_F(GameActionMapTest, ResetRestoresEveryDefaultAndStoresIt) {
  // Writing the settings directly passes by BindKey's conflict check, so all keyboard slots can
  // share 'z' and all gamepad slots Pad Y. Neither is a default, so each slot has something to
  // restore.
  for (const BindingSlot& slot : GameActionMap::Slots())
    Settings::SetInt(slot.settingKey, slot.pad ? keys::kPadY : 'z');
  ResetKeyBindings();
  // Listed in the order of Slots(), because the loop pairs them by index: a slot added or moved
  // there needs the same change here. The 0 is the empty second Tap key.
  const int expected[] = {'f',
                          keys::kLeft,
                          'j',
                          keys::kRight,
                          keys::kSpace,
                          0,
                          keys::kEscape,
                          keys::kPadLeftShoulder,
                          keys::kPadRightShoulder,
                          keys::kPadA};
  size_t i = 0;
  for (const BindingSlot& slot : GameActionMap::Slots()) {
    EXPECT_EQ(GameActionMap::Code(slot), expected[i]) << slot.settingKey;
    // The fallback of -1 tells a stored default from a missing key: had the reset merely deleted
    // the keys, Code would still pass and this would read -1. The index advances here, after both
    // checks have used the same element.
    EXPECT_EQ(Settings::GetInt(slot.settingKey, -1), expected[i++]) << slot.settingKey;
  }
}

}  // namespace
}  // namespace procession
