// Prints how our platform code compares with peer libraries doing the same work, as ratios with
// their goals. Usage: peers [ROUNDS] (default 31).
#include <cstdio>
#include <cstdlib>

#include "bench/peers/mixer_peer.h"
#include "bench/peers/renderer_peer.h"

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 31;
  if (rounds < 1) {
    std::fprintf(stderr, "usage: peers [ROUNDS]  (ROUNDS a positive whole number)\n");
    return 2;
  }
  const bool rendered = procession::peers::RunRendererComparison(rounds);
  const bool mixed = procession::peers::RunMixerComparison(rounds);
  return rendered && mixed ? 0 : 1;
}
