// The game in the browser's page (web/index.html): the arguments come from the page's script.
#include <iostream>
#include <string>
#include <vector>

#include "app/game_runner.h"
#include "platform/web/web_backends.h"

int main(int argc, char** argv) {
  procession::InstallWebBackends();  // Web Audio
  std::vector<std::string> args(argv + 1, argv + argc);
  return procession::RunGame(args, std::cout, std::cerr);
}
