#include "tools/compose/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace procession {
namespace {

// Mean square of both channels over [from, to) seconds.
double Energy(const std::vector<float>& frames, double from, double to) {
  const size_t a = static_cast<size_t>(from * Synth::kSampleRate), b = static_cast<size_t>(to * Synth::kSampleRate);
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += frames[2 * i] * frames[2 * i] + frames[2 * i + 1] * frames[2 * i + 1];
  return sum / static_cast<double>(2 * (b - a));
}

float Peak(const std::vector<float>& frames) {
  float peak = 0;
  for (float v : frames) peak = std::max(peak, std::abs(v));
  return peak;
}

TEST(SynthTest, EveryNoteOfAScoreSoundsAtItsTimeAndTheMixPeaksAtMinusOneDecibel) {
  // Kick, snare and lead notes on the first beat of each bar, silence between them.
  auto score = Score::Parse(R"({"tempo": 60, "beatsPerBar": 2, "stepsPerBeat": 1,
      "patterns": {"drums": {"k": {"kick": "x."}}, "lead": {"l": ". . A4 ."}},
      "sections": [{"bars": 2, "chords": ["C"], "drums": "k", "pad": false},
                   {"bars": 2, "chords": ["C"], "lead": "l", "pad": false}]})",
                            "notes");
  ASSERT_TRUE(score);
  const std::vector<float> frames = Synth::RenderScore(*score);
  ASSERT_EQ(frames.size(), static_cast<size_t>((score->length + Synth::kTail) * Synth::kSampleRate) * 2);
  EXPECT_NEAR(Peak(frames), 0.891f, 1e-3);
  for (const ScoreNote& n : score->notes) {
    SCOPED_TRACE(n.time);
    const double before = n.time < 0.05 ? 0 : Energy(frames, n.time - 0.05, n.time - 0.002);
    const double after = Energy(frames, n.time + 0.002, n.time + 0.05);
    EXPECT_GT(after, 100 * before + 1e-6) << "the note starts on its time";
  }
  EXPECT_EQ(Synth::RenderScore(*score), frames) << "the same score gives the same samples";
}

TEST(SynthTest, EveryEffectStartsAtOnceAndStaysBelowFullScale) {
  for (const std::string& name : Synth::EffectNames()) {
    SCOPED_TRACE(name);
    const std::vector<float> frames = Synth::RenderEffect(name);
    ASSERT_GT(frames.size(), static_cast<size_t>(Synth::kSampleRate) / 5);
    const float peak = Peak(frames);
    EXPECT_GT(peak, 0.8f);
    EXPECT_LE(peak, 0.892f);
    // Feedback for a press has to be heard with the press; a whoosh may swell in over its first tenth.
    const double onset = name.rfind("whoosh", 0) == 0 ? 0.1 : 0.02;
    EXPECT_GT(Energy(frames, 0, onset), 1e-5);
  }
  EXPECT_TRUE(Synth::RenderEffect("kazoo").empty());
}

}  // namespace
}  // namespace procession
