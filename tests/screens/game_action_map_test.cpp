#include "screens/game_action_map.h"

#include <gtest/gtest.h>

#include "platform/canvas/pointer.h"

namespace procession {
namespace {

TEST(GameActionMap, EveryDeviceReachesTheRunsActions) {
  struct Case {
    int key;
    GameAction action;
  };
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

TEST(GameActionMap, KeysMeanNothingTheyAreNotBoundTo) {
  EXPECT_FALSE(GameActionMap::Means('f', GameAction::Right));
  EXPECT_FALSE(GameActionMap::Means(keys::kSpace, GameAction::Left));
  EXPECT_FALSE(GameActionMap::Means(keys::kReturn, GameAction::Tap)) << "Enter confirms menus; it taps nothing";
  EXPECT_FALSE(GameActionMap::Means('x', GameAction::Left));
  EXPECT_FALSE(GameActionMap::Means(0, GameAction::Pause));
}

}  // namespace
}  // namespace procession
