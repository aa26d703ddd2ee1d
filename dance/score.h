#pragma once
// A level's score: tempo, bars, chords and the drum, bass, arpeggio and lead patterns of each
// section, resolved at load into timed notes and the level's markers (the side and time of every
// beat marker). The composer renders the notes to the level's music; the game spawns markers at the
// same times, so every marker lands on a note the player hears.
//
// Contents: ScoreNote, ScoreMarker, Score (the data, the load, the derived beat sheet).
//
//   {"tempo": 96, "beatsPerBar": 4, "stepsPerBeat": 4, "lead": "flute",
//    "patterns": {"drums": {"walk": {"kick": "x... ....", "hat": "..x. ..x."}},
//                 "bass": {"root": "1--- 5---"}, "arp": {...}, "lead": {"a": "D5 - F5 . ..."},
//                 "markers": {"a": "L... R..."}},
//    "sections": [{"bars": 8, "chords": ["Dm", "Bb"], "drums": "walk", "bass": "root", "arp": "up",
//                  "lead": "a", "pad": true, "crash": true, "markers": "a"}]}
// A pattern is a whole number of bars of steps and repeats over its section. Drum lanes take "x"
// (hit), "X" (accent) and "." (rest); bass and arp take chord tones "1" "3" "5" "7" "8" (octave),
// "-" (hold) and "."; a lead is whitespace-separated note names ("F#4"), "-" and "."; markers take
// "L", "R" and ".". Spaces and "|" inside the character patterns only lay them out. A section with
// "crash" opens with a cymbal.
#include <memory>
#include <string>
#include <vector>

#include "dance/dance_sheet_data.h"
#include "platform/io/data_file.h"

namespace procession {

struct ScoreNote {
  enum class Instrument { Kick, Snare, Hat, OpenHat, Clap, Crash, Bass, Pad, Arp, Lead };
  Instrument instrument = Instrument::Kick;
  double time = 0;    // seconds from the start of the music
  double length = 0;  // seconds; drums sound out by themselves
  int pitch = 0;      // MIDI note number; 0 for drums
  float velocity = 1;
};

struct ScoreMarker {
  double time = 0;  // seconds from the start of the music: the moment the marker is best placed
  DanceSheetData::PosType pos = DanceSheetData::PosType::L;
};

class Score {
 public:
  // Authored.
  float tempo = 120;  // beats per minute
  int beatsPerBar = 4;
  int stepsPerBeat = 4;
  std::string leadVoice = "flute";  // "flute", "square" or "bell"

  // Resolved at load, in time order.
  std::vector<ScoreNote> notes;
  std::vector<ScoreMarker> markers;
  std::vector<int> sectionBars;  // bar count of each section, in order
  double length = 0;             // seconds of the bars, without the ring-out of the last notes

  double BeatSeconds() const { return 60.0 / tempo; }
  double StepSeconds() const { return BeatSeconds() / stepsPerBeat; }
  double BarSeconds() const { return BeatSeconds() * beatsPerBar; }
  // The markers' sides, in marker order.
  DanceSheetData BeatSheet() const;
  // The markers' times, in marker order.
  std::vector<float> MarkerTimes() const;

  // Reads a score file. Every field is checked; the first problem is one error line naming the file,
  // the field and what was expected, and the result is nullptr.
  static std::shared_ptr<Score> LoadFile(const std::string& path);
  static std::shared_ptr<Score> Parse(const std::string& text, const std::string& origin);
  static std::shared_ptr<Score> Parse(const DataValue& root, const std::string& origin);

  // Where the score of a level's music and the beat sheet made from it are kept, relative to the
  // asset folder: the music "Lantern" has "scores/lantern.json" and "levels/lantern_beats.json".
  static std::string AssetFor(const std::string& music);
  static std::string BeatSheetAssetFor(const std::string& music);
  // The score of a level's music from the asset folder; nullptr (with the loader's line) when absent
  // or refused.
  static std::shared_ptr<Score> LoadGameScore(const std::string& music);
};

}  // namespace procession
