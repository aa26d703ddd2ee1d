#pragma once
// Our software renderer against SDL2's software renderer drawing the same frame of the tween
// gallery: the same rectangles, ellipses as triangle fans and text from cached textures.
#include "bench/peers/peer_rounds.h"

namespace procession::peers {

// False (with a line on stderr) when SDL's software renderer or the font cannot be set up.
bool RunRendererComparison(int rounds);

}  // namespace procession::peers
