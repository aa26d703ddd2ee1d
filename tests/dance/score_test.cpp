/*
 * Tests how score text becomes timed notes and markers, and then holds the shipped levels against
 * the scores of their music. The parser tests use short scores written inline, with times and
 * pitches worked out by hand. The shipped-level tests load the real assets and compare three
 * sources that have to agree: the level's sections and time range, its score and its beat sheet.
 * Times in a score count from the start of the music, while a level's section times count from the
 * start of its active range.
 */
#include "dance/score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dance/level_loader.h"
#include "dance/marker_spacing.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/io/assets.h"
#include "sound/audio_center.h"

namespace procession {
namespace {

using Instrument = ScoreNote::Instrument;
using PosType = DanceSheetData::PosType;

// 120 BPM in 4/4 with two steps a beat: a step is 0.25 s, a bar 2 s.
constexpr const char* kSmall = R"({
  "tempo": 120, "beatsPerBar": 4, "stepsPerBeat": 2,
  "patterns": {
    "drums": {"beat": {"kick": "x... X...", "snare": "..x. ..x."}},
    "bass": {"hold": "1--. 5-8."},
    "lead": {"tune": "A4 - - . | C#5 . - ."},
    "markers": {"one": "L.R. ...R"}
  },
  "sections": [
    {"bars": 1, "chords": ["Am"], "pad": false},
    {"bars": 2, "chords": ["Dm", "G7"], "drums": "beat", "bass": "hold", "lead": "tune", "markers": "one", "pad": false,
     "crash": true}
  ]
})";

// Picks out one instrument's notes and keeps their order, so the results stay in time order and
// can be checked by index.
std::vector<ScoreNote> Of(const Score& score, Instrument instrument) {
  std::vector<ScoreNote> out;
  for (const ScoreNote& n : score.notes)
    if (n.instrument == instrument) out.push_back(n);
  return out;
}

TEST(ScoreTest, PatternsBecomeTimedNotesRepeatedOverTheirSectionAfterTheSectionsBefore) {
  auto score = Score::Parse(kSmall, "small");
  ASSERT_TRUE(score);
  // At 120 BPM a beat lasts 0.5 s, and two steps share it.
  EXPECT_DOUBLE_EQ(score->StepSeconds(), 0.25);
  EXPECT_DOUBLE_EQ(score->length, 6);  // three bars
  EXPECT_EQ(score->sectionBars, (std::vector<int>{1, 2}));
  // The marker test further down walks the notes once from front to back and depends on this
  // order.
  for (size_t i = 1; i < score->notes.size(); ++i) EXPECT_LE(score->notes[i - 1].time, score->notes[i].time);

  // The drum bar repeats over both bars of the second section, which starts at 2 s.
  const auto kicks = Of(*score, Instrument::Kick);
  ASSERT_EQ(kicks.size(), 4u);
  // In "x... X..." the hits are on steps 0 and 4, that is 0 and 1 s into the bar. The bars start
  // at 2 and 4 s, which gives 2, 3, 4 and 5.
  const double kickTimes[] = {2, 3, 4, 5};
  for (size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(kicks[i].time, kickTimes[i]);
  EXPECT_FLOAT_EQ(kicks[0].velocity, 0.7f);
  EXPECT_FLOAT_EQ(kicks[1].velocity, 1.0f) << "X is an accent";
  const auto crashes = Of(*score, Instrument::Crash);
  ASSERT_EQ(crashes.size(), 1u);
  EXPECT_DOUBLE_EQ(crashes[0].time, 2) << "once, opening its section";

  // Chord tones follow the chord of the bar the note starts in; holds lengthen the note before.
  struct Expected {
    double time, length;
    int pitch;
  };
  // In "1--. 5-8." the root lasts three steps (0.75 s), the fifth starts on step 4 and lasts two
  // (0.5 s), and the octave takes step 6 alone (0.25 s). The second bar has the same rhythm a
  // chord later, so its pitches start from G2 (43) instead of D2 (38).
  const Expected bass[] = {{2, 0.75, 38}, {3, 0.5, 45}, {3.5, 0.25, 50},   // Dm: D2, A2, D3
                           {4, 0.75, 43}, {5, 0.5, 50}, {5.5, 0.25, 55}};  // G7: G2, D3, G3
  const auto bassNotes = Of(*score, Instrument::Bass);
  ASSERT_EQ(bassNotes.size(), std::size(bass));
  for (size_t i = 0; i < bassNotes.size(); ++i) {
    EXPECT_DOUBLE_EQ(bassNotes[i].time, bass[i].time) << i;
    EXPECT_DOUBLE_EQ(bassNotes[i].length, bass[i].length) << i;
    EXPECT_EQ(bassNotes[i].pitch, bass[i].pitch) << i;
  }
  // A hold after a rest holds nothing; "|" only lays the pattern out.
  const auto lead = Of(*score, Instrument::Lead);
  // Two notes in a one-bar tune, played over two bars. C#5 is on step 4, at 2 + 4 * 0.25 = 3 s,
  // and keeps a single step because a rest comes before the next hold sign.
  ASSERT_EQ(lead.size(), 4u);
  EXPECT_EQ(lead[0].pitch, 69);
  EXPECT_DOUBLE_EQ(lead[0].length, 0.75);
  EXPECT_EQ(lead[1].pitch, 73);
  EXPECT_DOUBLE_EQ(lead[1].time, 3);
  EXPECT_DOUBLE_EQ(lead[1].length, 0.25);
  EXPECT_DOUBLE_EQ(lead[3].time, 5);
  EXPECT_TRUE(Of(*score, Instrument::Pad).empty()) << "pads switched off";

  // "L.R. ...R" has markers on steps 0, 2 and 7, so 0, 0.5 and 1.75 s into bars that start at 2
  // and 4 s.
  const std::vector<float> times = {2, 2.5f, 3.75f, 4, 4.5f, 5.75f};
  EXPECT_EQ(score->MarkerTimes(), times);
  const DanceSheetData sheet = score->BeatSheet();
  const PosType sides[] = {PosType::L, PosType::R, PosType::R, PosType::L, PosType::R, PosType::R};
  ASSERT_EQ(sheet.beats.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(sheet.beats[i].pos, sides[i]) << i;
}

// The section says nothing about pads, so their presence also shows that they are on by default.
TEST(ScoreTest, PadsHoldEachBarsChordInOneRegister) {
  auto score = Score::Parse(R"({"tempo": 90, "sections": [{"bars": 2, "chords": ["C", "Bbmaj7"]}]})", "pads");
  ASSERT_TRUE(score);
  const auto pads = Of(*score, Instrument::Pad);
  ASSERT_EQ(pads.size(), 7u);  // three tones, then four
  for (const ScoreNote& n : pads) {
    // The range from 55 to 66 is exactly one octave, so each tone of a chord has one possible
    // pitch in it.
    EXPECT_GE(n.pitch, 55);
    EXPECT_LT(n.pitch, 67);
    EXPECT_DOUBLE_EQ(n.length, score->BarSeconds());
  }
  // Notes that start together stay in the order of the chord's tones, not of their pitch: the root
  // C comes first as 60, although the chord's G lies lower at 55. The last tone of the second
  // chord is A, which is 57 here, and 57 % 12 = 9.
  EXPECT_EQ(pads[0].pitch % 12, 0);  // C
  EXPECT_EQ(pads[6].pitch % 12, 9);  // the major seventh of Bb
}

TEST(ScoreTest, AFaultyScoreIsRefusedWithOneLineNamingTheField) {
  struct Case {
    const char* text;
    const char* field;
  };
  // Each row has one fault, and the second column is the path the message must contain. List
  // places in it count from zero, as in sections[0]. The last row is cut off in the middle of the
  // JSON, so there is no field to name and the message has to speak of a line instead.
  const Case cases[] = {
      {R"({"sections": [{"bars": 1, "chords": ["C"]}]})", "tempo"},
      {R"({"tempo": 300, "sections": [{"bars": 1, "chords": ["C"]}]})", "tempo"},
      {R"({"tempo": 100, "tempi": 1, "sections": [{"bars": 1, "chords": ["C"]}]})", "tempi"},
      {R"({"tempo": 100, "sections": []})", "sections"},
      {R"({"tempo": 100, "sections": [{"bars": 0, "chords": ["C"]}]})", "sections[0].bars"},
      {R"({"tempo": 100, "sections": [{"bars": 1, "chords": ["H"]}]})", "sections[0].chords[0]"},
      {R"({"tempo": 100, "sections": [{"bars": 1, "chords": ["Cm9"]}]})", "sections[0].chords[0]"},
      {R"({"tempo": 100, "sections": [{"bars": 1, "chords": ["C"], "lead": "none"}]})", "sections[0].lead"},
      {R"({"tempo": 100, "lead": "kazoo", "sections": [{"bars": 1, "chords": ["C"]}]})", "lead"},
      {R"({"tempo": 100, "patterns": {"bass": {"b": "1--- 5---"}}, "sections": [{"bars": 1, "chords": ["C"]}]})",
       "patterns.bass.b"},
      {R"({"tempo": 100, "patterns": {"drums": {"d": {"kick": "x..o x... x... x..."}}},
          "sections": [{"bars": 1, "chords": ["C"]}]})",
       "patterns.drums.d.kick"},
      {R"({"tempo": 100, "patterns": {"drums": {"d": {"cowbell": "x... x... x... x..."}}},
          "sections": [{"bars": 1, "chords": ["C"]}]})",
       "patterns.drums.d.cowbell"},
      {R"({"tempo": 100, "patterns": {"lead": {"l": "C4 - - - H4 - - - C4 - - - C4 - - -"}},
          "sections": [{"bars": 1, "chords": ["C"]}]})",
       "patterns.lead.l"},
      {R"({"tempo": 100, "patterns": {"markers": {"m": "L... X... L... R..."}},
          "sections": [{"bars": 1, "chords": ["C"]}]})",
       "patterns.markers.m"},
      {R"({"tempo": 100, "sections": [{"bars": 1, "chords": ["C"], "pad": 1}]})", "sections[0].pad"},
      {R"({"tempo": 100, "sections": [{"bars": 1, "chords": ["C"], "crash": "yes"}]})", "sections[0].crash"},
      {R"({"tempo": 100, "sections": )", "line"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so messages from the rows before do not count.
    LogCapture log;
    EXPECT_FALSE(Score::Parse(c.text, "bad.json")) << c.text;
    // This one stops the test when the count is wrong, because the checks below read the first
    // captured line.
    ASSERT_EQ(log.Count(LogLevel::Error), 1u) << c.text;
    EXPECT_NE(log.Lines()[0].text.find(c.field), std::string::npos) << log.Lines()[0].text;
    EXPECT_NE(log.Lines()[0].text.find("bad.json"), std::string::npos) << log.Lines()[0].text;
  }
}

TEST(ScoreTest, ALevelsScoreAndBeatSheetAreNamedAfterItsMusic) {
  // Names are put in lower case and a space becomes an underscore, so "Old Road" gives old_road.
  EXPECT_EQ(Score::AssetFor("Lantern"), "scores/lantern.json");
  EXPECT_EQ(Score::BeatSheetAssetFor("Lantern"), "levels/lantern_beats.json");
  EXPECT_EQ(Score::AssetFor("Old Road"), "scores/old_road.json");
  EXPECT_EQ(Score::BeatSheetAssetFor("Old Road"), "levels/old_road_beats.json");
}

// The four shipped levels against the scores their music is made from.
class ShippedLevelsTest : public ::testing::Test {
 protected:
  // The asset directory has to be set before the levels are loaded, since loading looks the files
  // up through it.
  ShippedLevelsTest() {
    SetAssetDirectory(PROCESSION_ASSET_DIR);
    levels = LevelLoader::LoadGameLevels();
  }
  ~ShippedLevelsTest() override { SetAssetDirectory({}); }

  // Declared before the levels, so it is built before they are loaded and destroyed only after
  // they are released.
  Engine engine;
  std::shared_ptr<DanceDataCategory> levels;
};

TEST_F(ShippedLevelsTest, FourLevelsOfTheRightLengthsAndTemposFollowTheBeatAndThePartsOfTheirScores) {
  ASSERT_TRUE(levels);
  ASSERT_EQ(levels->danceDatas.size(), 4u);
  std::ifstream machine(AssetPath("animation/bearer.machine.json"));
  // The text is searched for the dance's name with both quotes around it, so a search for dance 1
  // cannot be satisfied by dance 12.
  const std::string bearerMachine((std::istreambuf_iterator<char>(machine)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bearerMachine.empty());
  // Zero lets the first level pass the comparison; after that each tempo must beat the last one,
  // so the list's order matters.
  float lastTempo = 0;
  for (const auto& level : levels->danceDatas) {
    SCOPED_TRACE(level->name);
    ASSERT_TRUE(level->music);
    auto score = Score::LoadGameScore(level->music->name);
    ASSERT_TRUE(score);
    EXPECT_GE(score->tempo, 90);
    EXPECT_LE(score->tempo, 150);
    EXPECT_GT(score->tempo, lastTempo) << "each level is faster than the one before";
    lastTempo = score->tempo;
    EXPECT_NEAR(level->beatTime, score->BeatSeconds(), 1e-6);
    const float length = level->timeRange.y - level->timeRange.x;
    EXPECT_GE(length, 60);
    EXPECT_LE(length, 150);
    EXPECT_LE(level->timeRange.y, score->length + 1e-4) << "the run ends with the music's last bar";

    // Sections change on bar lines of the music.
    const double bar = score->BarSeconds();
    // Measures how far a time is from the nearest bar line, as a fraction of a bar. With bars of 2
    // s, 6 s gives 3 and passes, while 5 s gives 2.5 and fails.
    auto onABar = [&](double runTime) { return std::abs(runTime / bar - std::round(runTime / bar)) < 1e-4; };
    EXPECT_TRUE(onABar(level->timeRange.x));
    // Section times are relative to the run, so the range's start is added to get back to the time
    // of the music.
    for (const auto& s : level->danceSections) EXPECT_TRUE(onABar(level->timeRange.x + s.timeRange.x)) << s.timeRange.x;
    for (const auto& s : level->cameraSections)
      EXPECT_TRUE(onABar(level->timeRange.x + s.timeRange.x)) << s.timeRange.x;

    // The bearers know every dance a level asks for.
    for (const auto& s : level->danceSections)
      EXPECT_NE(bearerMachine.find("\"Dance_" + std::to_string(s.dance) + "\""), std::string::npos) << s.dance;

    // Each part of the music inside the active range brings a dance of its own.
    double sectionStart = 0;
    for (int bars : score->sectionBars) {
      // Turns the part's start into run time: with a range that begins at 4 s, a part at 10 s of
      // the music is looked for at 6 s.
      const double at = sectionStart - level->timeRange.x;
      // Moved on before the skip below, so parts outside the range still count towards the start
      // of later ones.
      sectionStart += bars * bar;
      // A part that began before the range, or starts at or after its end, needs no dance section
      // of its own.
      if (at < -1e-4 || at >= length - 1e-4) continue;
      bool found = false;
      for (const auto& s : level->danceSections) found = found || std::abs(s.timeRange.x - at) < 1e-4;
      EXPECT_TRUE(found) << "no dance section starts with the part of the music at " << at << " s";
    }

    // The music clip holds the whole score and its ring-out.
    ASSERT_FALSE(level->music->clips.empty());
    EXPECT_GT(level->music->clips[0]->Length(), score->length);
  }
}

TEST_F(ShippedLevelsTest, EveryMarkerLiesOnANoteOfItsScoreInsideTheRunWithTheSidesOfItsBeatSheet) {
  ASSERT_TRUE(levels);
  for (const auto& level : levels->danceDatas) {
    SCOPED_TRACE(level->name);
    auto score = Score::LoadGameScore(level->music->name);
    ASSERT_TRUE(score);
    // Besides asking for a full level, this makes sure that front() and back() below have a marker
    // to return.
    ASSERT_GE(score->markers.size(), 100u);
    // A hat or a held pad chord is too faint to play to: a marker needs a drum hit, a bass, arpeggio
    // or lead note starting on it.
    auto followed = [](const ScoreNote& n) {
      return n.instrument != Instrument::Hat && n.instrument != Instrument::OpenHat && n.instrument != Instrument::Pad;
    };
    // Only moves forward, past notes that start before the current marker. The inner loop uses its
    // own index for the notes within 1e-9 s of the marker, so this one stays on the first of them.
    size_t at = 0;  // notes and markers are both in time order
    for (const ScoreMarker& m : score->markers) {
      while (at < score->notes.size() && score->notes[at].time < m.time - 1e-9) ++at;
      bool heard = false;
      for (size_t k = at; k < score->notes.size() && score->notes[k].time < m.time + 1e-9; ++k)
        heard = heard || followed(score->notes[k]);
      EXPECT_TRUE(heard) << "no drum or note to play to starts at the marker of " << m.time << " s";
    }
    // Room to spawn the first marker after the run starts, and to judge the last before it ends.
    EXPECT_GE(score->markers.front().time, 3.0);
    EXPECT_LE(score->markers.back().time, level->timeRange.y - 1.0);

    auto sheet = LevelLoader::LoadLevelBeatSheet(*level);
    ASSERT_TRUE(sheet);
    // Ends the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(sheet->beats.size(), score->markers.size());
    size_t left = 0;
    for (size_t i = 0; i < sheet->beats.size(); ++i) {
      EXPECT_EQ(sheet->beats[i].pos, score->markers[i].pos) << i;
      left += sheet->beats[i].pos == PosType::L;
    }
    // Left markers must make up between 40 and 60 percent of the sheet.
    EXPECT_NEAR(static_cast<double>(left) / sheet->beats.size(), 0.5, 0.1) << "both hands play";
    std::vector<PosType> sides;
    for (const auto& b : sheet->beats) sides.push_back(b.pos);
    // Each problem found becomes a failure with its own text, so one run lists them all.
    for (const std::string& p : MarkerSpacing::Problems(score->MarkerTimes(), sides, level->name)) ADD_FAILURE() << p;
  }
}

}  // namespace
}  // namespace procession
