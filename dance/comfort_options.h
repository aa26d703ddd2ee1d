#pragma once
// The player's comfort settings, read from the settings store where the effects happen, so a change
// made on the options page holds from the next beat or press in both programs.
//   ReduceFlashing 0/1: no chromatic pulse on the beat and no flash behind the grade word.
//   MarkerStyle 0-2: 0 the authored colours; 1 the colour-blind palette below for the LEFT and RIGHT
//   markers and buttons and the early/late tints; 2 that palette with LEFT markers round and RIGHT
//   markers diamonds.
//   ReduceMotion 0/1: nothing on screen shakes (the refusal shake of a locked level; the run's
//   cameras have no noise stage), and camera cuts become cross-fades (FxManager::kCutFadeSeconds).
// A value out of its range reads as 0, with one warning for each value read.
#include "platform/core/math.h"

namespace procession {

class ComfortOptions {
 public:
  static constexpr const char* kReduceFlashingKey = "ReduceFlashing";
  static constexpr const char* kReduceMotionKey = "ReduceMotion";
  static constexpr const char* kMarkerStyleKey = "MarkerStyle";
  static constexpr int kMarkerStyleCount = 3;

  // Colours told apart with either red-green deficiency (deuteranopia, protanopia): sky blue and
  // orange for the sides, deep blue and vermilion for early and late, after the Okabe-Ito set.
  struct SafePalette {
    static constexpr Color kLeft{0.34f, 0.71f, 0.91f, 1};
    static constexpr Color kRight{0.90f, 0.62f, 0.0f, 1};
    static constexpr Color kEarly{0.0f, 0.45f, 0.70f, 1};
    static constexpr Color kLate{0.84f, 0.37f, 0.0f, 1};
  };

  static bool ReduceFlashing();
  static bool ReduceMotion();
  static int MarkerStyle();
};

}  // namespace procession
