/*
 * Runs the song analysis on generated songs whose tempo and offset are known, then compares the
 * tempo, beat phase and bar phase it finds. One test re-encodes the same song to compressed
 * formats first. The last two skip decoding and fill the analysis structure by hand to check the
 * grid fit and the loudness average on their own.
 */
#include "tools/import/song_analysis.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <vector>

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
    // The three songs share one path, so each pass overwrites the previous file before analysing
    // it.
    const std::string path = dir.File("song.wav");
    ASSERT_TRUE(testing::WriteBeatSong(path, song, error)) << error;
    SongAnalysis a;
    std::vector<double> progress;
    ASSERT_TRUE(AnalyseSong(path, SongLimits{}, a, error, [&](double f) { progress.push_back(f); })) << error;
    EXPECT_NEAR(a.Tempo(), song.tempo, 0.5);
    const double beat = 60 / song.tempo;
    // The phase may be any whole number of beats away from the offset, so the signed distance to
    // the nearest multiple counts. At 120 BPM a phase of 0.75 against 0.25 is exactly one beat off
    // and passes.
    EXPECT_NEAR(std::remainder(a.beatPhase - song.offset, beat), 0, 0.020);
    // The same test over four beats is stricter: a bar line placed one beat late leaves a full
    // beat as remainder and fails.
    EXPECT_NEAR(std::remainder(a.barPhase - song.offset, 4 * beat), 0, 0.020) << "the strongest kick opens the bar";
    EXPECT_EQ(a.sampleRate, song.rate);
    EXPECT_NEAR(a.length, song.seconds, 1e-6);
    EXPECT_FALSE(a.onsets.empty());
    EXPECT_FALSE(a.beats.empty()) << "aubio's tracker ran";
    ASSERT_FALSE(progress.empty());
    // Progress may repeat a value but not go back, and the last report has to be exactly 1.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);
  }
}

// Debian's libsndfile decodes MP3 through libmpg123, and FLAC and Ogg besides WAV: the same beat is
// found in each, so no decoder of our own is needed.
TEST(SongAnalysisTest, CompressedSongsDecodeThroughLibsndfile) {
  ScratchDir dir;
  std::string error;
  const BeatSong song{.tempo = 126, .seconds = 31, .offset = 0.5};
  ASSERT_TRUE(testing::WriteBeatSong(dir.File("song.wav"), song, error)) << error;
  const struct {
    const char* name;
    int format;
  } formats[] = {{"song.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
                 {"song.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                 {"song.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    SF_INFO in{};
    SNDFILE* wav = sf_open(dir.File("song.wav").c_str(), SFM_READ, &in);
    ASSERT_NE(wav, nullptr);
    SF_INFO out{};
    out.samplerate = in.samplerate;
    out.channels = in.channels;
    out.format = f.format;
    SNDFILE* encoded = sf_open(dir.File(f.name).c_str(), SFM_WRITE, &out);
    ASSERT_NE(encoded, nullptr) << sf_strerror(nullptr);
    std::vector<float> block(4096);
    for (sf_count_t n; (n = sf_readf_float(wav, block.data(), 4096)) > 0;) sf_writef_float(encoded, block.data(), n);
    // Closing completes the encoded file, so it has to happen before the analysis opens it.
    sf_close(encoded);
    sf_close(wav);
    SongAnalysis a;
    ASSERT_TRUE(AnalyseSong(dir.File(f.name), SongLimits{}, a, error)) << error;
    EXPECT_NEAR(a.Tempo(), song.tempo, 0.5);
    // An MP3 encoder may add a few milliseconds of delay; the beat still lies within 20 ms.
    EXPECT_NEAR(std::remainder(a.beatPhase - song.offset, 60 / song.tempo), 0, 0.020);
  }
}

TEST(SongAnalysisTest, TooFewBeatsGiveNoGrid) {
  SongAnalysis a;
  a.beats = {1, 2, 3};
  // Twenty evenly spaced onsets would suit a grid, so the refusal comes down to having three
  // beats.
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
  // A span beyond the last step reads as silence.
  EXPECT_EQ(a.LoudnessOver(5, 6), -100);
}

}  // namespace
}  // namespace procession
