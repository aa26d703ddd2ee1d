#pragma once
// Colour-vision helpers for picture tests: a simulation of the red-green deficiencies on rendered
// pixels, and the CIEDE2000 colour difference between two sRGB colours.
//
// The simulation is Machado, Oliveira and Fernandes (2009), "A Physiologically-based Model for
// Simulation of Color Vision Deficiency", at severity 1.0 (full dichromacy), applied to linear RGB:
// sRGB is decoded, multiplied by the deficiency's 3x3 matrix, clamped to [0, 1] and encoded again.
#include <array>

#include "platform/canvas/renderer.h"

namespace procession::testing {

enum class Deficiency { None, Deuteranopia, Protanopia };

struct Lab {
  double l = 0, a = 0, b = 0;
};

// `c` as seen with `deficiency`; alpha is kept.
Rgba8 Simulate(Rgba8 c, Deficiency deficiency);
// Every pixel of `image` as seen with `deficiency`.
PixelBuffer Simulate(const PixelBuffer& image, Deficiency deficiency);

// CIE L*a*b* of an sRGB colour under D65.
Lab ToLab(Rgba8 c);
// CIEDE2000 (kL = kC = kH = 1).
double DeltaE2000(const Lab& x, const Lab& y);
double DeltaE2000(Rgba8 x, Rgba8 y);

// The mean colour of the pixels within `radius` of (x, y), to read a shape's fill past its
// anti-aliased edge.
Rgba8 MeanAround(const PixelBuffer& image, int x, int y, int radius);

}  // namespace procession::testing
