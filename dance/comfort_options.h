#pragma once
// The player's comfort settings, read from the settings store where the effects happen, so a change
// made on the options page holds from the next beat or press in both programs.
//   ReduceFlashing 0/1: no chromatic pulse on the beat and no flash behind the grade word.
// A value other than 0 or 1 reads as 0, with one warning for each value read.

namespace procession {

class ComfortOptions {
 public:
  static constexpr const char* kReduceFlashingKey = "ReduceFlashing";
  static bool ReduceFlashing();
};

}  // namespace procession
