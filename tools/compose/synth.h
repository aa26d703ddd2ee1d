#pragma once
// The composer's synthesiser: renders a score's notes to stereo frames (drums, bass, pad, arpeggio
// and one of three lead voices, with an echo, a room and a kick-keyed duck on the pad and bass), and
// the game's sound effects. Everything is computed from the notes and a fixed noise seed, so the
// same score always gives the same samples.
#include <string>
#include <vector>

#include "dance/score.h"

namespace procession {

class Synth {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;
  static constexpr double kTail = 2.5;  // seconds after the last bar for the last notes to ring out

  // Interleaved stereo frames of the whole score, the tail included, peaking at -1 dBFS.
  static std::vector<float> RenderScore(const Score& score);
  // The names RenderEffect knows.
  static const std::vector<std::string>& EffectNames();
  // Interleaved stereo frames of one sound effect; empty for an unknown name.
  static std::vector<float> RenderEffect(const std::string& name);
};

}  // namespace procession
