/*
 * Times two callables against each other in rounds and reports medians, so one disturbed round
 * barely moves the result.
 */
#include "bench/peers/peer_rounds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace procession::peers {
namespace {

double TimeCalls(const std::function<void()>& f, int calls) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
}

// Sorts its own copy and needs at least one value, so Run needs rounds >= 1. An even count
// averages the middle two: {9, 1, 4, 2} gives 3.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

Result Run(const Comparison& c, int rounds) {
  TimeCalls(c.ours, c.callsPerRound);  // warm caches and lazy set-up on both sides
  TimeCalls(c.peer, c.callsPerRound);
  std::vector<double> ours, peer, ratios;
  for (int r = 0; r < rounds; ++r) {
    double a, b;
    // Swapping which side goes first keeps a steady drift in machine speed from favouring one.
    if (r % 2 == 0) {
      a = TimeCalls(c.ours, c.callsPerRound);
      b = TimeCalls(c.peer, c.callsPerRound);
    } else {
      b = TimeCalls(c.peer, c.callsPerRound);
      a = TimeCalls(c.ours, c.callsPerRound);
    }
    ours.push_back(a);
    peer.push_back(b);
    ratios.push_back(a / b);
  }
  // The median of the per-round ratios, which can differ from the quotient of the two medians.
  return {Median(ours), Median(peer), Median(ratios)};
}

void Print(const Comparison& c, const Result& r) {
  // A goal of zero or below gives no verdict; a ratio equal to the goal is met.
  const char* verdict = c.goalRatio <= 0 ? "" : r.ratio <= c.goalRatio ? "met" : "NOT MET";
  std::printf("%-44s ours %9.2f us  peer %9.2f us  ours/peer %5.2f  goal %s  %s\n", c.name.c_str(), r.oursSeconds * 1e6,
              r.peerSeconds * 1e6, r.ratio, c.goal.c_str(), verdict);
}

}  // namespace procession::peers
