#pragma once
// Times our code against a peer doing the same work: rounds alternate which side runs first, each
// round gives the ratio of the two times, and the median of those ratios is the result, so drift in
// the machine's speed (other processes, clock changes) cancels out of it.
#include <functional>
#include <string>

namespace procession::peers {

struct Comparison {
  std::string name;
  std::string goal;  // as printed, e.g. "<= 1.0"
  double goalRatio;  // ours ÷ peer at most this; 0 or less: no goal, the ratio is for reading
  int callsPerRound;
  std::function<void()> ours;
  std::function<void()> peer;
};

struct Result {
  double oursSeconds;  // median time of one call
  double peerSeconds;
  double ratio;  // median of the per-round ratios ours ÷ peer
};

Result Run(const Comparison& c, int rounds);
// One line: name, both medians, the ratio and whether it meets its goal.
void Print(const Comparison& c, const Result& r);

}  // namespace procession::peers
