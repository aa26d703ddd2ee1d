/*
 * Passes the arguments after the program name to RunHeadless and exits with its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/headless_runner.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return procession::RunHeadless(args, std::cout, std::cerr);
}
