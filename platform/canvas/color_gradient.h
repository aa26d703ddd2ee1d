#pragma once
// Colour gradients: up to eight colour keys and up to eight alpha keys, each at a position in
// [0, 1]. Colour and alpha blend linearly between their neighbouring keys and hold the end keys'
// values outside them. Without colour keys the colour is white; without alpha keys alpha is 1.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace procession {

class DataValue;

struct GradientColorKey {
  Color color;  // its alpha is not used: alpha comes from the alpha keys
  float time = 0;
  constexpr bool operator==(const GradientColorKey&) const = default;
};

struct GradientAlphaKey {
  float alpha = 1;
  float time = 0;
  constexpr bool operator==(const GradientAlphaKey&) const = default;
};

class ColorGradient {
 public:
  static constexpr size_t kMaxKeys = 8;

  ColorGradient() = default;
  // Two-key gradient from `from` at 0 to `to` at 1, alpha included.
  static ColorGradient TwoColor(Color from, Color to);

  const std::vector<GradientColorKey>& ColorKeys() const { return colorKeys_; }
  const std::vector<GradientAlphaKey>& AlphaKeys() const { return alphaKeys_; }
  // Replaces both key lists, sorted by position. Refused (false, nothing changed) when a list holds
  // more than kMaxKeys keys or a position or value that is not a finite number, or a position
  // outside [0, 1].
  bool SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);

  Color Evaluate(float time) const;

 private:
  std::vector<GradientColorKey> colorKeys_;
  std::vector<GradientAlphaKey> alphaKeys_;
};

// Reads a gradient from authored data: an object {"colorKeys": [...], "alphaKeys": [...]} (either
// list may be left out). A colour key is {"time": t, "color": C} where C is [r, g, b] with each
// channel in [0, 1] or a "#rrggbb" text; an alpha key is {"time": t, "alpha": a} with a in [0, 1].
// On failure returns false, leaves `out` as it was, and sets `error` to one line naming `file`,
// `field` (with the key's index and member) and what was expected.
bool ReadColorGradient(const DataValue& value, std::string_view file, std::string_view field, ColorGradient& out,
                       std::string& error);

}  // namespace procession
