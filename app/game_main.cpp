// The game window.
#include <iostream>
#include <string>
#include <vector>

#include "app/game_runner.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return procession::RunGame(args, std::cout, std::cerr);
}
