/*
 * Simulates how colours appear with a colour vision deficiency and measures how different two
 * colours look. Simulation decodes sRGB bytes to linear light, applies a 3 by 3 matrix and encodes
 * the result again. The distance starts from the same decoding and goes through Lab to the
 * CIEDE2000 formula, so simulated colours can be passed straight to it.
 */
#include "support/colour_vision.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace procession::testing {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Machado et al. (2009), severity 1.0, for linear RGB.
constexpr Matrix kDeuteranopia{
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
// In both matrices each row sums to one within rounding, so greys stay as they are. Negative
// entries can push a channel below 0, which Encode clamps.
constexpr Matrix kProtanopia{
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};

// Small values lie on the straight part of the sRGB curve: 10 / 255 = 0.039 is divided by 12.92,
// while 11 / 255 = 0.043 already takes the power.
double Decode(uint8_t v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

uint8_t Encode(double linear) {
  // Clamping comes first so that the final cast to a byte cannot wrap. A linear 0.5 encodes to
  // 188.
  const double c = std::clamp(linear, 0.0, 1.0);
  const double s = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
  return static_cast<uint8_t>(std::lround(s * 255));
}

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }
double Degrees(double radians) { return radians * 180 / std::numbers::pi; }

// The hue angle in [0, 360) degrees.
double Hue(double b, double a) {
  // A grey has no hue, and DeltaE2000 relies on getting 0 for it.
  if (a == 0 && b == 0) return 0;
  const double h = Degrees(std::atan2(b, a));
  return h < 0 ? h + 360 : h;
}

}  // namespace

Rgba8 Simulate(Rgba8 c, Deficiency deficiency) {
  if (deficiency == Deficiency::None) return c;
  const Matrix& m = deficiency == Deficiency::Deuteranopia ? kDeuteranopia : kProtanopia;
  const double in[3] = {Decode(c.r), Decode(c.g), Decode(c.b)};
  double out[3];
  for (int i = 0; i < 3; ++i) out[i] = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2];
  // Alpha passes through unchanged, since the matrix mixes only the colour channels.
  return {Encode(out[0]), Encode(out[1]), Encode(out[2]), c.a};
}

PixelBuffer Simulate(const PixelBuffer& image, Deficiency deficiency) {
  PixelBuffer out(image.Width(), image.Height());
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) out.Set(x, y, Simulate(image.At(x, y), deficiency));
  return out;
}

Lab ToLab(Rgba8 c) {
  const double r = Decode(c.r), g = Decode(c.g), b = Decode(c.b);
  // sRGB to XYZ (D65), normalised by the white point.
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  // The two branches meet at 6/29. White gives 1 on all three axes and so l = 100 with a and b
  // near 0, and black gives l = 0.
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// After Sharma, Wu and Dalal (2005), "The CIEDE2000 Color-Difference Formula: Implementation Notes".
double DeltaE2000(const Lab& x, const Lab& y) {
  const double c1 = std::hypot(x.a, x.b), c2 = std::hypot(y.a, y.b);
  const double cMean7 = std::pow((c1 + c2) / 2, 7);
  // g is 0.5 for greys and nears 0 for strong colours, so a is stretched by up to half where
  // chroma is low.
  const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7))));
  const double a1 = (1 + g) * x.a, a2 = (1 + g) * y.a;
  const double cp1 = std::hypot(a1, x.b), cp2 = std::hypot(a2, y.b);
  const double hp1 = Hue(x.b, a1), hp2 = Hue(y.b, a2);
  const double dL = y.l - x.l, dC = cp2 - cp1;
  double dh = 0;
  if (cp1 * cp2 != 0) {
    // Takes the short way round the circle: hues 350 and 10 differ by -340, which becomes 20.
    dh = hp2 - hp1;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(Radians(dh / 2));
  const double lMean = (x.l + y.l) / 2, cpMean = (cp1 + cp2) / 2;
  double hMean = hp1 + hp2;
  // The mean also has to lie on the short arc: 350 and 8 sum to 358 and give 359, not 179. If one
  // colour is grey its hue is 0, so the undivided sum is simply the other's hue.
  if (cp1 * cp2 != 0) {
    if (std::fabs(hp1 - hp2) <= 180)
      hMean /= 2;
    else
      hMean = hMean < 360 ? (hMean + 360) / 2 : (hMean - 360) / 2;
  }
  const double t = 1 - 0.17 * std::cos(Radians(hMean - 30)) + 0.24 * std::cos(Radians(2 * hMean)) +
                   0.32 * std::cos(Radians(3 * hMean + 6)) - 0.20 * std::cos(Radians(4 * hMean - 63));
  const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
  const double cpMean7 = std::pow(cpMean, 7);
  const double rc = 2 * std::sqrt(cpMean7 / (cpMean7 + std::pow(25.0, 7)));
  const double sl = 1 + 0.015 * std::pow(lMean - 50, 2) / std::sqrt(20 + std::pow(lMean - 50, 2));
  const double sc = 1 + 0.045 * cpMean, sh = 1 + 0.015 * cpMean * t;
  // Couples the chroma and hue terms for mean hues around 275 degrees. Further away dTheta fades
  // to nothing, and the term with it.
  const double rt = -std::sin(Radians(2 * dTheta)) * rc;
  return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) + rt * (dC / sc) * (dH / sh));
}

double DeltaE2000(Rgba8 x, Rgba8 y) { return DeltaE2000(ToLab(x), ToLab(y)); }

Rgba8 MeanAround(const PixelBuffer& image, int x, int y, int radius) {
  double sum[4] = {0, 0, 0, 0};
  int n = 0;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      // Keeps a disc and not the square: radius 1 takes 5 of the 9 pixels. The radius must be at
      // least 0, or n stays 0 and the mean divides by it.
      if (dx * dx + dy * dy > radius * radius) continue;
      const Rgba8 c = image.At(x + dx, y + dy);
      sum[0] += c.r, sum[1] += c.g, sum[2] += c.b, sum[3] += c.a;
      ++n;
    }
  auto mean = [n](double s) { return static_cast<uint8_t>(std::lround(s / n)); };
  return {mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3])};
}

}  // namespace procession::testing
