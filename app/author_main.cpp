/*
 * Hands the arguments after the program name to RunAuthor and returns its status.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/author.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return procession::RunAuthor(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
