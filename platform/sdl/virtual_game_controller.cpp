#include "platform/sdl/internal/virtual_game_controller.h"

#include <SDL.h>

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
  desc.userdata = this;
  if (canRumble) desc.Rumble = &VirtualGameController::OnRumble;
  index_ = SDL_JoystickAttachVirtualEx(&desc);
}

VirtualGameController::~VirtualGameController() {
  if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

int VirtualGameController::OnRumble(void* self, unsigned short low, unsigned short high) {
  static_cast<VirtualGameController*>(self)->rumbles_.emplace_back(low, high);
  return 0;
}

}  // namespace procession
