// The game window. Until the game's own scene is built this starts the headless runner's help, so
// that the start command shows what can be run.
#include <iostream>
#include <string>
#include <vector>

#include "app/headless_runner.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) args.push_back("--help");
  return procession::RunHeadless(args, std::cout, std::cerr);
}
