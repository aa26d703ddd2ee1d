#pragma once
// Our software mixer against SDL2_mixer's mixing callback on the same 32 looping voices.
#include "bench/peers/peer_rounds.h"

namespace procession::peers {

// Opens SDL2_mixer without an audio device and loads both sides; false (with a line on stderr)
// when SDL2_mixer cannot be opened.
bool RunMixerComparison(int rounds);

}  // namespace procession::peers
