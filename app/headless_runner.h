#pragma once
// The headless runner: loads a registered scene by name and steps it, printing the log.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace procession {

struct HeadlessOptions {
  std::string scene;
  double seconds = 10;
  double step = 1.0 / 1024.0;
  uint64_t seed = 1;
  float timeScale = 1;
  std::string settingsFile;  // empty: the usual place
  std::string assetDir;      // empty: the usual place
  std::string pngDir;        // empty: no pictures
  double every = 0.5;        // seconds of real time between pictures
  int pngWidth = 540;
  int pngHeight = 960;
  std::string wavFile;       // empty: the mix is not recorded
  bool help = false;
  bool version = false;
  bool listScenes = false;
};

// Parses the command line (without the program name). On bad input returns nothing and writes
// one line naming the problem to `error`.
std::optional<HeadlessOptions> ParseHeadlessArgs(const std::vector<std::string>& args, std::string& error);

// Reads "WIDTHxHEIGHT" in whole pixels, each from 1 to 8192.
bool ParsePixelSize(const std::string& text, int& width, int& height);

// Runs the whole program; returns the exit status.
int RunHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace procession
