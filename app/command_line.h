#pragma once
// What the game window and the headless runner read from their command lines alike: the value of an
// option, numbers and pixel sizes, and the options both programs share (--help, --version,
// --settings, --assets) together with what those options do before a run starts.
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace procession {

struct CommonOptions {
  std::string settingsFile;  // empty: the usual place
  std::string assetDir;      // empty: the usual place
  bool help = false;
  bool version = false;
};

// Takes the value that follows args[i] into `value` and moves `i` onto it; false with `error` set
// ("--x needs a value") when there is none.
bool TakeOptionValue(const std::vector<std::string>& args, size_t& i, std::string& value, std::string& error);

enum class OptionRead { Taken, NotCommon, Bad };
// Reads args[i] (and its value) when it is one of the shared options.
OptionRead ReadCommonOption(const std::vector<std::string>& args, size_t& i, CommonOptions& options,
                            std::string& error);

// A whole finite number.
bool ParseDouble(const std::string& text, double& out);
// Reads "WIDTHxHEIGHT" in whole pixels, each from 1 to 8192.
bool ParsePixelSize(const std::string& text, int& width, int& height);

// Prints the usage or the version when asked and gives the exit status; otherwise points the
// settings store and the asset lookup where the options say and gives nothing, so the run goes on.
// A named settings file that is not one, or a named asset folder without the assets, gives one line
// on `err` and exit status 2.
std::optional<int> ApplyCommonOptions(const CommonOptions& options, const char* program, const char* usage,
                                      std::ostream& out, std::ostream& err);

}  // namespace procession
