#include "screens/game_action_map.h"

#include "platform/canvas/pointer.h"

namespace procession {

namespace {

using A = GameAction;
constexpr ActionBinding kBindings[] = {
    {'f', A::Left},
    {'F', A::Left},
    {keys::kLeft, A::Left},
    {keys::kPadLeftShoulder, A::Left},
    {keys::kPadLeft, A::Left},
    {'j', A::Right},
    {'J', A::Right},
    {keys::kRight, A::Right},
    {keys::kPadRightShoulder, A::Right},
    {keys::kPadRight, A::Right},
    {keys::kSpace, A::Tap},
    {keys::kPadA, A::Tap},
    {keys::kEscape, A::Pause},
    {keys::kPadStart, A::Pause},
    {keys::kTab, A::Next},
    {keys::kDown, A::Next},
    {keys::kRight, A::Next},
    {keys::kPadDown, A::Next},
    {keys::kPadRight, A::Next},
    {keys::kUp, A::Previous},
    {keys::kLeft, A::Previous},
    {keys::kPadUp, A::Previous},
    {keys::kPadLeft, A::Previous},
    {keys::kReturn, A::Confirm},
    {keys::kPadA, A::Confirm},
    {keys::kEscape, A::Back},
    {keys::kPadB, A::Back},
};

}  // namespace

std::span<const ActionBinding> GameActionMap::Bindings() { return kBindings; }

bool GameActionMap::Means(int key, GameAction action) {
  for (const ActionBinding& b : kBindings)
    if (b.key == key && b.action == action) return true;
  return false;
}

}  // namespace procession
