#pragma once
// A replay: everything a run of the game scene needs to be played again exactly, and the result it
// gave, so that playing it back can show the run and check that this build judges it the same.
//
// Contents: ReplayEvent, ReplayPress, ReplayResult, Replay (the data); WriteReplay and ReadReplay
// (the file); LevelFilesHash (what ties a replay to its level's files); FirstReplayDifference.
//
// File, little endian throughout: the 8 bytes "PRCREPLY", a u16 format version, the body, and a u32
// CRC-32 (the zlib polynomial) of every byte before it. Strings are a u32 length and UTF-8 bytes;
// lists are a u32 count and their items. The body of format 1:
//   program version (string), level place (i32), level hash (u64), language (string), seed (u64),
//   random state (2 x u64), real and scaled clock at the scene's load (2 x f64), step length (f64),
//   time scale (f32), settings (list of string key and i32 value, keys sorted), events (list), then
//   the result: run start and end step (2 x u32), success (u8), hits, misses, max combo (3 x i32),
//   the five result texts (strings), presses (list).
//   event: kind (u8), step (u32), then for Input the input kind (u8), time (f64), x, y (2 x f32),
//   pointer id and key (2 x i32); for Tap x, y (2 x f32); for Draws a count (u32); for Pause 1 or 0
//   (u8); nothing for Left and Right.
//   press: step (u32), side (u8: 0 LEFT, 1 RIGHT), marker (u32), placement (f32), grade (u8).
// Steps count from the scene's load: step 1 is the first step after it.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dance/grade_config.h"
#include "platform/core/input_event.h"
#include "platform/core/math.h"

namespace procession {

// One thing that reached the run, at the step it did.
struct ReplayEvent {
  enum class Kind : uint8_t {
    Input = 0,  // an input event, delivered at the start of its step
    Left = 1,   // a press of LEFT by the autoplay, during the updates of its step
    Right = 2,  // a press of RIGHT by the autoplay
    Tap = 3,    // a tap of the tap area by the autoplay, at `position`
    Draws = 4,  // the autoplay took `count` outputs of the game's random generator
    Pause = 5,  // the window paused the game (`count` 1) or resumed it (0) just before its step
  };
  Kind kind = Kind::Input;
  uint32_t step = 0;
  InputEvent input;  // Input only
  Vec2 position;     // Tap only, canvas units
  uint32_t count = 0;

  bool operator==(const ReplayEvent& other) const;
};

// One press that judged a marker.
struct ReplayPress {
  uint32_t step = 0;
  int side = 0;         // 0 LEFT, 1 RIGHT
  uint32_t marker = 0;  // the marker's place in spawn order
  float placement = 0;  // where in its window: 0 at the start, 1 at the centre, towards 2 at the end
  Grade grade = Grade::OK;

  bool operator==(const ReplayPress&) const = default;
};

struct ReplayResult {
  static constexpr int kTextCount = 5;
  static constexpr const char* kTextNames[kTextCount] = {"title", "description", "rank", "combo", "hit"};

  uint32_t runStartStep = 0;  // the step the run began in
  uint32_t runEndStep = 0;    // the step it ended in
  bool success = false;
  int hits = 0;
  int misses = 0;
  int maxCombo = 0;
  std::array<std::string, kTextCount> texts;  // title, description, rank, combo, hit
  std::vector<ReplayPress> presses;           // in the order judged

  bool operator==(const ReplayResult&) const = default;
};

struct Replay {
  static constexpr uint16_t kFormatVersion = 1;
  static constexpr const char* kExtension = ".replay";

  std::string programVersion;
  int levelPlace = 0;                     // in the level list, from 0
  uint64_t levelHash = 0;                 // LevelFilesHash of that level when it was played
  std::string language;                   // the language of the result texts
  uint64_t seed = 0;                      // what the random generator was seeded with at the program's start
  std::array<uint64_t, 2> randomState{};  // the random generator when the scene loaded
  double realClock = 0;                   // the engine's clocks when the scene loaded
  double scaledClock = 0;
  double step = 0;  // the length of every step, seconds
  float timeScale = 1;
  // The settings the run read that change what it does: the progress, and the judging settings.
  std::map<std::string, int> settings;
  std::vector<ReplayEvent> events;  // in step order
  ReplayResult result;

  bool operator==(const Replay&) const = default;
};

// The file's bytes.
std::string WriteReplay(const Replay& replay);
// Reads a replay file's bytes. False with one line in `error` naming `origin` when the bytes are not
// a replay, were written in a newer format, or are damaged in any way (`out` is then unchanged).
bool ReadReplay(const std::string& bytes, const std::string& origin, Replay& out, std::string& error);

// A hash of the files that decide how level `place` of the game's level list plays: the level's
// file, the beat sheet and the score of its music. False with one line in `error` when the list or
// the level cannot be read.
bool LevelFilesHash(int place, uint64_t& hash, std::string& error);

// The first way `found` differs from the result `expected` holds, as one line naming the press, its
// time on the run's clock, and what was expected and found; empty when they agree.
std::string FirstReplayDifference(const Replay& expected, const ReplayResult& found);

}  // namespace procession
