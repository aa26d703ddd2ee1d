#include "tools/import/song_analysis.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/audio_fixtures.h"
#include "support/song_fixtures.h"

namespace procession {
namespace {

using testing::BeatSong;
using testing::ScratchDir;

TEST(SongAnalysisTest, ASteadyBeatIsFoundToHalfABeatAMinuteWithItsPhaseAndBarLine) {
  ScratchDir dir;
  const BeatSong songs[] = {
      {.tempo = 84, .seconds = 32, .offset = 0.4},
      {.tempo = 120, .seconds = 32, .offset = 0.25},
      {.tempo = 151, .seconds = 32, .offset = 1.1},
  };
  for (const BeatSong& song : songs) {
    SCOPED_TRACE(song.tempo);
    std::string error;
    const std::string path = dir.File("song.wav");
    ASSERT_TRUE(testing::WriteBeatSong(path, song, error)) << error;
    SongAnalysis a;
    std::vector<double> progress;
    ASSERT_TRUE(AnalyseSong(path, SongLimits{}, a, error, [&](double f) { progress.push_back(f); })) << error;
    EXPECT_NEAR(a.Tempo(), song.tempo, 0.5);
    const double beat = 60 / song.tempo;
    EXPECT_NEAR(std::remainder(a.beatPhase - song.offset, beat), 0, 0.020);
    EXPECT_NEAR(std::remainder(a.barPhase - song.offset, 4 * beat), 0, 0.020) << "the strongest kick opens the bar";
    EXPECT_EQ(a.sampleRate, song.rate);
    EXPECT_NEAR(a.length, song.seconds, 1e-6);
    EXPECT_FALSE(a.onsets.empty());
    EXPECT_FALSE(a.beats.empty()) << "aubio's tracker ran";
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);
  }
}

TEST(SongAnalysisTest, TooFewBeatsGiveNoGrid) {
  SongAnalysis a;
  a.beats = {1, 2, 3};
  for (double t = 0; t < 10; t += 0.5) a.onsets.push_back({t, 1});
  EXPECT_FALSE(FitBeatGrid(a));
}

TEST(SongAnalysisTest, LoudnessOverAveragesThePowerOfItsSteps) {
  SongAnalysis a;
  a.envelopeStep = 0.5;
  a.loudness = {-100, -10, -10, -100};
  // Two steps at -10 dB and two silent ones: half the power, 3 dB down.
  EXPECT_NEAR(a.LoudnessOver(0, 2), -13.0103, 1e-3);
  EXPECT_NEAR(a.LoudnessOver(0.5, 1.5), -10, 1e-4);
  EXPECT_EQ(a.LoudnessOver(5, 6), -100);
}

}  // namespace
}  // namespace procession
