/*
 * Attaches a virtual SDL joystick so that button presses can be injected and rumble requests
 * recorded without hardware. The constructor attaches it, the first SetButton that gets past the
 * index check opens it, and the destructor closes before it detaches.
 */
#include "platform/sdl/internal/virtual_game_controller.h"

#include <SDL.h>

#include "platform/sdl/internal/pad_keys.h"

namespace procession {

VirtualGameController::VirtualGameController(bool canRumble) {
  initialised_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!initialised_) return;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "virtual pad";
  // SDL keeps this raw pointer for OnRumble, so the object must stay at its address while
  // attached.
  desc.userdata = this;
  if (canRumble) desc.Rumble = &VirtualGameController::OnRumble;
  // Negative on failure, which makes SetButton return false.
  index_ = SDL_JoystickAttachVirtualEx(&desc);
}

bool VirtualGameController::SetButton(int padKey, bool down) {
  if (index_ < 0) return false;
  if (!joystick_) joystick_ = SDL_JoystickOpen(index_);
  if (!joystick_) return false;
  // Searches the key mapping backwards; a padKey that no button maps to gives false.
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
    if (detail::PadKeyOfButton(b) != padKey) continue;
    return SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(joystick_), b, down ? SDL_PRESSED : SDL_RELEASED) ==
           0;
  }
  return false;
}

VirtualGameController::~VirtualGameController() {
  if (joystick_) SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick_));
  if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

int VirtualGameController::OnRumble(void* self, unsigned short low, unsigned short high) {
  static_cast<VirtualGameController*>(self)->rumbles_.emplace_back(low, high);
  // Zero tells SDL that the rumble succeeded.
  return 0;
}

}  // namespace procession
