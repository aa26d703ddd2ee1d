#pragma once
// The headless runner: loads a registered scene by name and steps it without a window; the log
// goes to standard error, pictures and the recorded mix to the files named.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/audio/audio.h"

namespace procession {

struct HeadlessOptions : CommonOptions {
  double seconds = 10;
  double step = 1.0 / 1024.0;
  uint64_t seed = 1;
  float timeScale = 1;
  std::string pngDir;  // empty: no pictures
  double every = 0.5;  // seconds of real time between pictures
  int pngWidth = 540;
  int pngHeight = 960;
  std::string wavFile;  // empty: the mix is not recorded
  bool secondsGiven = false;
  std::optional<float> autoplay;  // the accuracy of a dance run played by itself
  bool mash = false;              // "--autoplay mash": LEFT and RIGHT every 100 ms instead
  int level = 1;                  // the level entry an autoplayed "SC Main" presses, from 1
  // The sound device the null output pretends to be; callbackFrames 0 when none was asked for.
  SimulatedAudioDevice device;
  bool deviceGiven = false;
  double deviceLatencyMs = 0;
  bool timingReport = false;
  std::string calibrate;        // "audio" or "visual": run that calibration step by itself
  double autoplayOffsetMs = 0;  // how late the calibration's taps come after each beat
  bool autoplayOffsetGiven = false;
  std::string recordReplay;  // empty: the autoplayed run's replay is not written
  std::string replay;        // a replay to play back and check; empty: none
  std::string song;          // an imported song's level file "SC Main" offers alone; empty: none
};

// The most game time a real second may run for.
constexpr double kMaxTimeScale = 100;

// Parses the command line (without the program name). On bad input returns nothing and writes
// one line naming the problem to `error`.
std::optional<HeadlessOptions> ParseHeadlessArgs(const std::vector<std::string>& args, std::string& error);

// Runs the whole program; returns the exit status: 0, 1 when an output cannot be written or a replay
// plays back to another result than its own, 2 on bad input (a replay that cannot be played among it).
int RunHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace procession
