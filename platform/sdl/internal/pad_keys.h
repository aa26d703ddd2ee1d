#pragma once
// How the game window names gamepad buttons.
namespace procession::detail {

// The key code (keys::kPad... of platform/canvas/pointer.h) of an SDL game controller button, by its
// place on the pad; 0 for buttons the game does not use.
int PadKeyOfButton(int button);

}  // namespace procession::detail
