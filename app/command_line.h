#pragma once
// What the game window and the headless runner share on their command lines: reading options the
// GNU way ("--name value" and "--name=value" alike), numbers and pixel sizes, the options both
// programs take (--scene, --list-scenes, --settings, --assets, --language, --judging, --help,
// --version), and the
// start-up that follows from them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace procession {

class Engine;

struct CommonOptions {
  std::string scene;         // empty: none given
  std::string settingsFile;  // empty: the usual place
  std::string assetDir;      // empty: the usual place
  std::string language;      // empty: English, or the system's where the program follows it
  std::string judging;       // empty: the settings file's; else "classic" or "precise"
  bool help = false;
  bool version = false;
  bool listScenes = false;
};

// Walks the arguments one option at a time. An option's value is the text after its '=' or else
// the next argument.
class ArgReader {
 public:
  explicit ArgReader(const std::vector<std::string>& args) : args_(args) {}
  // Moves to the next option; false when none is left.
  bool Next();
  // The option as written, without "=value".
  const std::string& Name() const { return name_; }
  // Takes the option's value. False, with "--x needs a value" in `error`, when there is none.
  bool Value(std::string& value, std::string& error);
  // Takes a value that must not be empty: as Value, and false with "--x takes WHAT" in `error` when
  // the value is empty.
  bool NonEmptyValue(std::string& value, const char* what, std::string& error);
  // Takes a value the option may go without: the text after '=', or else the next argument unless
  // that is an option itself. False when there is none.
  bool OptionalValue(std::string& value);
  // True when "--x=value" was written and the value has not been taken.
  bool HasUnusedValue() const { return inlineValue_.has_value(); }

 private:
  const std::vector<std::string>& args_;
  size_t next_ = 0;
  std::string name_;
  std::optional<std::string> inlineValue_;
};

enum class OptionRead { Taken, Unknown, Bad };
// Reads one of a program's own options at `args`' current option.
using OptionReader = std::function<OptionRead(ArgReader& args, std::string& error)>;

// Reads every argument: the shared options into `options`, the others through `readOwn`. False,
// with one line naming the problem in `error`, on bad input.
bool ParseCommandLine(const std::vector<std::string>& args, CommonOptions& options, const OptionReader& readOwn,
                      std::string& error);

// A whole finite number.
bool ParseDouble(const std::string& text, double& out);
// A finite number from `low` to `high`; false with "NAME takes WHAT, not 'TEXT'" in `error`.
bool ParseDoubleIn(const std::string& name, const std::string& text, double low, double high, const char* what,
                   double& out, std::string& error);
// Reads "WIDTHxHEIGHT" in whole pixels, each from 1 to 8192.
bool ParsePixelSize(const std::string& text, int& width, int& height);

// Prints the usage or the version when asked and gives the exit status; otherwise points the
// settings store and the asset lookup where the options say and gives nothing, so the run goes on.
// A named settings file that is not one, a named asset folder without the assets, or a language the
// game has no text for gives one line on `err` and exit status 2.
std::optional<int> ApplyCommonOptions(const CommonOptions& options, const char* program, const char* usage,
                                      std::ostream& out, std::ostream& err);

// The language code of the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty
// ("ar_EG.UTF-8" gives "ar"); empty when that one is "C" or "POSIX" or none is set.
std::string LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);
// Shows the game in the system's language when the game has its text, and in English otherwise.
void FollowSystemLanguage();

struct Program {
  const char* name;
  const char* usage;
};

// The start-up both programs share once the command line is read: help, version and the scene list
// when asked, the settings and asset folder where the options say, an engine with every scene
// registered, and a check of the scene named. Gives the exit status when the program ends here
// (with one line on `err` on failure); otherwise makes `engine` and gives nothing.
std::optional<int> StartUp(const CommonOptions& options, const Program& program, std::unique_ptr<Engine>& engine,
                           std::ostream& out, std::ostream& err);

// Sends the log to `err` while it lives: diagnostics go to standard error in both programs.
class LogToStream {
 public:
  explicit LogToStream(std::ostream& err);
  ~LogToStream();
  LogToStream(const LogToStream&) = delete;
  LogToStream& operator=(const LogToStream&) = delete;

 private:
  int sink_;
};

// "1 picture", "3 pictures".
std::string Counted(uint64_t count, const char* singular, const char* plural);

}  // namespace procession
