// The game window.
#include <iostream>
#include <string>
#include <vector>

#include "app/game_runner.h"
#include "platform/sdl/sdl_backends.h"

#if PROCESSION_TEST_PAD
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Sanitized (test) builds only: with PROCESSION_TEST_PAD=FIFO in the environment the window gets
// SDL's virtual game controller, pressed from the named pipe, so that the pad can be played by
// hand where none is plugged in (under Xvfb). Each line names a button as SDL names it ("a",
// "b", "dpup", "leftshoulder", ...), then "down", "up" or nothing for a press of 80 ms.
void AttachTestPad() {
  const char* fifo = std::getenv("PROCESSION_TEST_PAD");
  if (!fifo || !*fifo) return;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    std::cerr << "PROCESSION_TEST_PAD: " << SDL_GetError() << "\n";
    return;
  }
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "test pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  SDL_Joystick* pad = index < 0 ? nullptr : SDL_JoystickOpen(index);
  if (!pad) {
    std::cerr << "PROCESSION_TEST_PAD: " << SDL_GetError() << "\n";
    return;
  }
  // SDL's joystick calls lock the joysticks themselves, so the reader may press from its thread.
  std::thread([pad, path = std::string(fifo)] {
    for (;;) {
      std::ifstream in(path);  // waits for a writer; read again after each one
      if (!in) return;
      for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name, how;
        words >> name >> how;
        const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
        if (button == SDL_CONTROLLER_BUTTON_INVALID) {
          std::cerr << "PROCESSION_TEST_PAD: no button \"" << name << "\"\n";
          continue;
        }
        if (how != "up") SDL_JoystickSetVirtualButton(pad, button, SDL_PRESSED);
        if (how.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(80));
        if (how != "down") SDL_JoystickSetVirtualButton(pad, button, SDL_RELEASED);
      }
    }
  }).detach();
}

}  // namespace
#endif

int main(int argc, char** argv) {
  procession::InstallSdlBackends();  // the sound card and controller rumble
#if PROCESSION_TEST_PAD
  AttachTestPad();
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  return procession::RunGame(args, std::cout, std::cerr);
}
