/*
 * Builds synthetic song analyses, turns them into charts and checks the result: repeatable text
 * that the level loader accepts, marker density per difficulty, and sections that tile the level
 * on bar lines. Song supplies the beat grid, loudness and onsets without decoding audio; PerBeat,
 * Sides and Times reduce a chart to what the checks compare. The expected numbers follow from the
 * onset pattern in Song, so changing that pattern shifts them.
 */
#include "tools/import/song_chart.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dance/level_loader.h"
#include "dance/marker_spacing.h"
#include "platform/io/data_file.h"

namespace procession {
namespace {

using PosType = DanceSheetData::PosType;

// A song of `seconds` at `tempo`: a strong onset on every beat, a weak one on every eighth between,
// an accented one on the eighth before each bar's third beat; quiet for its first `quietUntil`
// seconds, loud after.
SongAnalysis Song(double tempo, double seconds, double quietUntil) {
  SongAnalysis a;
  a.beatPeriod = 60 / tempo;
  a.beatPhase = 0.2;
  a.barPhase = 0.2 + a.beatPeriod;  // the bar starts on the second beat of the grid
  a.length = seconds;
  a.envelopeStep = 0.01;
  for (double t = 0; t < seconds; t += a.envelopeStep) {
    a.loudness.push_back(t < quietUntil ? -30.f : -12.f);
    a.lowBand.push_back(-40);
  }
  // k counts eighths from the beat phase, so even values fall on beats and odd ones between them.
  for (int k = 0; a.beatPhase + k * a.beatPeriod / 2 < seconds; ++k) {
    const double t = a.beatPhase + k * a.beatPeriod / 2;
    // The bar opens at k = 2. Adding 8 keeps the result positive before that: k = 0 gives 6. k = 5
    // gives 3, the eighth just before the third beat, which receives the accent.
    const int eighthInBar = ((k - 2) % 8 + 8) % 8;
    a.onsets.push_back({t, k % 2 == 0 ? 100.f : (eighthInBar == 3 ? 400.f : 5.f)});
  }
  return a;
}

double PerBeat(const SongChart& c, const SongAnalysis& a) {
  // Divides by the level's active range in beats, not the song's length, so the intro and the
  // ending left out of the level do not thin the figure.
  return c.markers.size() / ((c.level.timeRange.y - c.level.timeRange.x) / a.beatPeriod);
}

std::vector<PosType> Sides(const SongChart& c) {
  std::vector<PosType> sides;
  for (const auto& m : c.markers) sides.push_back(m.pos);
  return sides;
}
std::vector<float> Times(const SongChart& c) {
  std::vector<float> times;
  // Narrowed to float because the spacing check takes its times that way.
  for (const auto& m : c.markers) times.push_back(static_cast<float>(m.time));
  return times;
}

TEST(SongChartTest, TheSameSongAndOptionsGiveTheSameFilesByteForByte) {
  const SongAnalysis a = Song(120, 60, 20);
  // The quotes in the title have to be escaped in the written text, or the parse further down
  // fails.
  ChartOptions options{.difficulty = ChartDifficulty::Normal, .title = "Tune \"one\"", .music = "tune.ogg"};
  const SongChart first = ChartSong(a, options), second = ChartSong(a, options);
  EXPECT_EQ(first.LevelText(), second.LevelText());
  EXPECT_EQ(first.SheetText(), second.SheetText());
  options.difficulty = ChartDifficulty::Hard;
  EXPECT_NE(ChartSong(a, options).SheetText(), first.SheetText());

  // What is written reads back as the same level, its ranges tiling as the loader demands.
  DataValue root;
  std::string error;
  ASSERT_TRUE(ParseDataText(first.LevelText(), "tune.json", root, error)) << error;
  LevelLoader loader;
  auto level = loader.LoadLevel(root, "tune.json", LevelLoader::LevelChecks{});
  ASSERT_TRUE(level) << (loader.problems.empty() ? "" : loader.problems[0]);
  EXPECT_EQ(level->name, "Tune \"one\"");
  EXPECT_EQ(level->timeRange, first.level.timeRange);
  // Compared exactly, so the text must carry enough digits to restore the number without loss.
  EXPECT_EQ(level->beatTime, first.level.beatTime);
  EXPECT_EQ(level->danceSections.size(), first.level.danceSections.size());
  EXPECT_EQ(level->cameraSections.size(), first.level.cameraSections.size());
}

TEST(SongChartTest, DifficultySetsTheDensityAndEveryChartKeepsTheSidesApart) {
  for (double tempo : {80.0, 120.0, 190.0}) {
    SCOPED_TRACE(tempo);
    const SongAnalysis a = Song(tempo, 90, 30);
    ChartOptions options{.music = "tune.ogg"};
    double density[3];
    for (int d = 0; d < 3; ++d) {
      // Relies on the enumerators running from easy through normal to hard, starting at 0; the
      // density array is indexed the same way.
      options.difficulty = static_cast<ChartDifficulty>(d);
      const SongChart c = ChartSong(a, options);
      density[d] = PerBeat(c, a);
      // Every reported problem becomes its own failure, so one run lists them all.
      for (const std::string& p : MarkerSpacing::Problems(Times(c), Sides(c), "chart")) ADD_FAILURE() << p;
      size_t left = 0;
      for (PosType s : Sides(c)) left += s == PosType::L;
      EXPECT_NEAR(static_cast<double>(left) / c.markers.size(), 0.5, 0.15) << "both hands play";
    }
    EXPECT_NEAR(density[0], 0.5, 0.1) << "easy: one marker every two beats";
    // A marker on each beat plus the one accent per four-beat bar makes 5 / 4 = 1.25, inside the
    // range from 1.0 to 1.4.
    EXPECT_GE(density[1], 1.0) << "normal: a marker on every beat and the accents between";
    EXPECT_LT(density[1], 1.4);
    EXPECT_GT(density[2], density[1] + 0.3) << "hard: the eighths of the loud part too";
    // Two eighths to a beat is the densest this pattern allows.
    EXPECT_LE(density[2], 2.0);
  }
}

TEST(SongChartTest, SectionsChangeOnBarLinesWhereTheLoudnessChangesAfterAnIntroToTheFirstMarker) {
  // At 120 BPM a bar lasts 2 s and bar lines fall at 0.7, 2.7 and so on, so the change at 20.2 s
  // lies inside the bar from 18.7 to 20.7.
  const SongAnalysis a = Song(120, 70, 20.2);
  const SongChart c = ChartSong(a, ChartOptions{.music = "tune.ogg"});
  ASSERT_FALSE(c.markers.empty());
  const double bar = 4 * a.beatPeriod;
  auto onABar = [&](double t) {
    const double x = (t - a.barPhase) / bar;
    // Accepts a distance of 1e-4 bars, here 0.2 ms, to absorb float rounding in the stored times.
    return std::fabs(x - std::round(x)) < 1e-4;
  };
  const DanceData& level = c.level;
  EXPECT_GE(c.markers.front().time, 3.0) << "room to spawn the first marker";
  EXPECT_TRUE(onABar(level.timeRange.x));
  EXPECT_LE(level.timeRange.x, c.markers.front().time);
  EXPECT_GT(level.timeRange.x + bar, c.markers.front().time) << "the intro ends with the bar of the first marker";
  EXPECT_TRUE(onABar(level.timeRange.y));
  EXPECT_LE(level.timeRange.y, a.length);
  EXPECT_LE(c.markers.back().time, level.timeRange.y - 1.0);
  EXPECT_NEAR(level.beatTime, a.beatPeriod, 1e-6);
  EXPECT_FLOAT_EQ(level.danceSpeed, 1.0f) << "120 BPM dances at the common speed";

  // Both lists tile the active range and change on bar lines; one change falls on the bar of 20.2 s.
  ASSERT_FALSE(level.danceSections.empty());
  ASSERT_FALSE(level.cameraSections.empty());
  // Section times count from the start of the active range, so the last one has to end at the
  // range's length, not at its end time in the song.
  EXPECT_NEAR(level.danceSections.back().timeRange.y, level.timeRange.y - level.timeRange.x, 1e-3);
  EXPECT_NEAR(level.cameraSections.back().timeRange.y, level.timeRange.y - level.timeRange.x, 1e-3);
  bool changeAtTheLoudPart = false;
  for (const auto& s : level.danceSections) {
    EXPECT_TRUE(onABar(level.timeRange.x + s.timeRange.x)) << s.timeRange.x;
    const double at = level.timeRange.x + s.timeRange.x;
    // The window runs from 18.2 to 22.2 s, so a change on the bar line before or after the
    // loudness step is accepted.
    changeAtTheLoudPart = changeAtTheLoudPart || (at > 20.2 - bar && at <= 20.2 + bar);
  }
  for (const auto& s : level.cameraSections) EXPECT_TRUE(onABar(level.timeRange.x + s.timeRange.x)) << s.timeRange.x;
  EXPECT_TRUE(changeAtTheLoudPart);
  EXPECT_EQ(level.cameraSections.front().name, "F");
  EXPECT_LT(level.danceSections.front().dance, level.danceSections.back().dance) << "the loud part dances harder";
}

TEST(SongChartTest, DifficultyNamesReadBackAndOthersAreRefused) {
  for (ChartDifficulty d : {ChartDifficulty::Easy, ChartDifficulty::Normal, ChartDifficulty::Hard}) {
    ChartDifficulty read = ChartDifficulty::Normal;
    ASSERT_TRUE(ParseChartDifficulty(ChartDifficultyName(d), read));
    EXPECT_EQ(read, d);
  }
  ChartDifficulty read = ChartDifficulty::Easy;
  // Names are case-sensitive, and a refused name must leave the output as it was, which the check
  // on Easy confirms.
  EXPECT_FALSE(ParseChartDifficulty("Hard", read));
  EXPECT_FALSE(ParseChartDifficulty("", read));
  EXPECT_EQ(read, ChartDifficulty::Easy);
}

}  // namespace
}  // namespace procession
