/*
 * Turns an argument list into CommonOptions and those into process-wide state. ParseCommandLine
 * walks the list with one ArgReader, offers each option first to ReadCommonOption and then to the
 * program's own reader, and stops at the first error. StartUp later applies the result:
 * ApplyCommonOptions sets the settings file, asset folder, judging and language, and the engine,
 * its scenes and the check of the scene name follow. In both, an exit status means the program
 * ends there and an empty optional means it goes on.
 */
#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "app/scenes.h"
#include "dance/run_tally.h"
#include "platform/core/engine.h"
#include "platform/io/assets.h"
#include "platform/io/localisation.h"
#include "platform/io/settings.h"

namespace procession {

bool ArgReader::Next() {
  if (next_ >= args_.size()) return false;
  const std::string& a = args_[next_++];
  const size_t equals = a.find('=');
  // Splits at the first '=' and only after "--": "--scene=a=b" gives the value "a=b", while "-h=1"
  // stays one name.
  if (a.starts_with("--") && equals != std::string::npos) {
    name_ = a.substr(0, equals);
    inlineValue_ = a.substr(equals + 1);
  } else {
    name_ = a;
    inlineValue_.reset();
  }
  return true;
}

bool ArgReader::Value(std::string& value, std::string& error) {
  if (inlineValue_) {
    value = std::move(*inlineValue_);
    // A moved-from optional still holds a value, so it is reset to mark the value as taken;
    // HasUnusedValue relies on this.
    inlineValue_.reset();
    return true;
  }
  if (next_ >= args_.size()) {
    error = name_ + " needs a value";
    return false;
  }
  // Taken as it stands, even when it looks like an option: "--scene --help" names a scene
  // "--help".
  value = args_[next_++];
  return true;
}

bool ArgReader::NonEmptyValue(std::string& value, const char* what, std::string& error) {
  if (!Value(value, error)) return false;
  if (!value.empty()) return true;
  error = name_ + " takes " + what;
  return false;
}

bool ArgReader::OptionalValue(std::string& value) {
  if (inlineValue_) {
    value = std::move(*inlineValue_);
    inlineValue_.reset();
    return true;
  }
  // Only a double dash marks the next argument as an option, so a value such as "-1" is accepted.
  if (next_ >= args_.size() || args_[next_].starts_with("--")) return false;
  value = args_[next_++];
  return true;
}

namespace {

// Two or three lower-case letters, as the localisation tables are named.
bool IsLanguageCode(const std::string& code) {
  return (code.size() == 2 || code.size() == 3) &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string LanguageList(const Localisation& localisation) {
  std::string list;
  for (const std::string& language : localisation.Languages()) list += (list.empty() ? "" : ", ") + language;
  return list.empty() ? "none" : list;
}

OptionRead ReadCommonOption(ArgReader& args, CommonOptions& o, std::string& error) {
  const std::string& a = args.Name();
  if (a == "--help" || a == "-h") {
    o.help = true;
  } else if (a == "--version") {
    o.version = true;
  } else if (a == "--list-scenes") {
    o.listScenes = true;
  } else if (a == "--scene") {
    if (!args.NonEmptyValue(o.scene, "a scene name (see --list-scenes)", error)) return OptionRead::Bad;
  } else if (a == "--settings") {
    if (!args.NonEmptyValue(o.settingsFile, "a file path", error)) return OptionRead::Bad;
  } else if (a == "--language") {
    if (!args.Value(o.language, error)) return OptionRead::Bad;
    // Checks the form only. Whether the game has text in the language is tested in
    // ApplyCommonOptions, once the asset folder is set.
    if (!IsLanguageCode(o.language)) {
      error = "--language takes a language code such as 'en' or 'ar', not '" + o.language + "'";
      return OptionRead::Bad;
    }
  } else if (a == "--judging") {
    if (!args.Value(o.judging, error)) return OptionRead::Bad;
    if (!ParseJudging(o.judging)) {
      error = "--judging takes 'classic' or 'precise', not '" + o.judging + "'";
      return OptionRead::Bad;
    }
  } else if (a == "--assets") {
    if (!args.Value(o.assetDir, error)) return OptionRead::Bad;
    std::error_code ec;
    if (!std::filesystem::is_directory(o.assetDir, ec)) {
      error = "--assets takes an existing folder, not '" + o.assetDir + "'";
      return OptionRead::Bad;
    }
  } else {
    return OptionRead::Unknown;
  }
  return OptionRead::Taken;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CommonOptions& options, const OptionReader& readOwn,
                      std::string& error) {
  ArgReader reader(args);
  while (reader.Next()) {
    OptionRead read = ReadCommonOption(reader, options, error);
    // The program's reader sees only what the shared options left over, so it cannot redefine one
    // of them.
    if (read == OptionRead::Unknown) read = readOwn(reader, error);
    if (read == OptionRead::Bad) return false;
    if (read == OptionRead::Unknown) {
      error = "unknown option '" + reader.Name() + "' (see --help)";
      return false;
    }
    // Catches "--help=yes": the option was accepted, but nobody took the text after its '='.
    if (reader.HasUnusedValue()) {
      error = reader.Name() + " takes no value";
      return false;
    }
  }
  return true;
}

bool ParseDouble(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // The end test refuses "1.5x", and isfinite refuses "inf" and "nan", which from_chars accepts.
  // `out` may have been written even when this gives false.
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool ParseDoubleIn(const std::string& name, const std::string& text, double low, double high, const char* what,
                   double& out, std::string& error) {
  // Parsed into a local first, so `out` keeps its value when the text is malformed or out of
  // range.
  double v = 0;
  if (!ParseDouble(text, v) || v < low || v > high) {
    error = name + " takes " + what + ", not '" + text + "'";
    return false;
  }
  out = v;
  return true;
}

bool ParsePixelSize(const std::string& text, int& width, int& height) {
  // Splits at the first 'x', and each side must be a whole number to its end: "1280x720" passes,
  // "1x2x3" fails on "2x3" and "x720" on its empty width. `width` may already be set when the
  // height fails.
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  auto number = [](const char* begin, const char* end, int& out) {
    auto [ptr, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() && ptr == end && out >= 1 && out <= 8192;
  };
  return number(text.data(), text.data() + x, width) && number(text.data() + x + 1, text.data() + text.size(), height);
}

std::optional<int> ApplyCommonOptions(const CommonOptions& options, const char* program, const char* usage,
                                      std::ostream& out, std::ostream& err) {
  if (options.help) {
    out << usage;
    return 0;
  }
  if (options.version) {
    out << program << " " << PROCESSION_VERSION << "\n";
    return 0;
  }
  // Both places are set before the two checks below, and before Localisation is used further down.
  if (!options.settingsFile.empty()) Settings::SetFileOverride(options.settingsFile);
  if (!options.assetDir.empty()) SetAssetDirectory(options.assetDir);
  std::string error;
  if (!Settings::CheckNamedFile(error) || !CheckNamedAssetDirectory(error)) {
    err << program << ": " << error << "\n";
    return 2;
  }
  // With no option given this passes nullopt, so no judging is forced.
  SetJudgingOverride(options.judging.empty() ? std::nullopt : ParseJudging(options.judging));
  if (!options.language.empty()) {
    Localisation& localisation = Localisation::Current();
    if (!localisation.HasLanguage(options.language)) {
      err << program << ": --language: the game has no text in '" << options.language << "' (it has "
          << LanguageList(localisation) << ")\n";
      return 2;
    }
    localisation.SetLanguage(options.language);
  }
  return std::nullopt;
}

std::string LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  std::string locale;
  // The first variable with text decides, even if it yields no language: LC_ALL=C hides
  // LANG=ar_EG.UTF-8 and the result is empty.
  for (const char* source : {lcAll, lcMessages, lang})
    if (source && *source) {
      locale = source;
      break;
    }
  // Without a separator the search gives npos and substr keeps the whole text: "en" stays "en",
  // and "de@euro" becomes "de".
  locale = locale.substr(0, locale.find_first_of("_.@"));
  if (!IsLanguageCode(locale)) return {};  // also "C" and "POSIX"
  return locale;
}

void FollowSystemLanguage() {
  const std::string language = LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
  Localisation& localisation = Localisation::Current();
  // When the system's language is unknown or has no text, the current language is left as it is.
  if (!language.empty() && localisation.HasLanguage(language)) localisation.SetLanguage(language);
}

std::optional<int> StartUp(const CommonOptions& options, const Program& program, std::unique_ptr<Engine>& engine,
                           std::ostream& out, std::ostream& err) {
  if (auto status = ApplyCommonOptions(options, program.name, program.usage, out, err)) return status;
  // Made only after the options have been applied. From here on `engine` is filled even when a
  // status is returned.
  engine = std::make_unique<Engine>();
  RegisterScenes(*engine);
  if (options.listScenes) {
    for (auto& name : engine->SceneNames()) out << name << "\n";
    return 0;
  }
  if (options.scene.empty()) {
    err << program.name << ": no scene given: use --scene NAME (see --list-scenes)\n";
    return 2;
  }
  if (!engine->HasScene(options.scene)) {
    err << program.name << ": unknown scene '" << options.scene << "' (see --list-scenes)\n";
    return 2;
  }
  return std::nullopt;
}

// The sink keeps a reference to `err`, so the stream must outlive this object; the stored number
// lets the destructor remove exactly this sink.
LogToStream::LogToStream(std::ostream& err)
    : sink_(Log::AddSink(
          [&err](LogLevel level, std::string_view text) { err << LogLevelName(level) << ": " << text << "\n"; })) {}

LogToStream::~LogToStream() { Log::RemoveSink(sink_); }

// Zero takes the plural, as in "0 pictures".
std::string Counted(uint64_t count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

}  // namespace procession
