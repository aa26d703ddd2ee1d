// The game window.
#include <iostream>
#include <string>
#include <vector>

#include "app/game_runner.h"
#include "platform/sdl/sdl_backends.h"

int main(int argc, char** argv) {
  procession::InstallSdlBackends();  // the sound card and controller rumble
  std::vector<std::string> args(argv + 1, argv + argc);
  return procession::RunGame(args, std::cout, std::cerr);
}
