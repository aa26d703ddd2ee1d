/*
 * Implements the authoring command around one Author object per run. Run sends the arguments
 * either to Import or through its own option loop to the checking commands. A checked file is
 * parsed into a DataValue tree, KindOf tells its kind from its top-level keys, and a LevelLoader
 * gathers problems that Report prints to the normal output; bad command lines and log warnings go
 * to the error stream. For update-ranges the same tree is edited in place and written back through
 * DataText and WriteFileAtomically, so that untouched keys and values survive.
 */
#include "app/author.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "dance/level_loader.h"
#include "platform/core/engine.h"
#include "platform/io/assets.h"
#include "platform/io/output_file.h"
#include "sound/audio_center.h"
#include "tools/import/song_import.h"

namespace procession {

namespace {

constexpr const char* kUsage =
    "Usage: procession-author COMMAND FILE...\n"
    "       procession-author import SONG [--name NAME] [--difficulty easy|normal|hard] [--out DIR] [--replace]\n"
    "Checks and updates Procession's authored level data (JSON).\n"
    "\n"
    "Commands:\n"
    "  validate FILE...       check level files, level lists, beat sheets and grade tables; prints\n"
    "                         one line per problem and exits with 1 when there is any\n"
    "  update-ranges FILE...  recompute the section ranges of level files and write them back,\n"
    "                         keeping the order of keys and every other value\n"
    "  import SONG            chart a level from a song (WAV, FLAC, Ogg, Opus or MP3, 30 s to 10 min)\n"
    "                         and write NAME.ogg, NAME.json and NAME_beats.json into the songs folder,\n"
    "                         $XDG_DATA_HOME/procession/songs (or ~/.local/share/procession/songs)\n"
    "\n"
    "A level file is checked against the level list levels.json beside it (its position in the list\n"
    "and the camera names) and against the sound category of the asset folder (its music).\n"
    "\n"
    "Options:\n"
    "  --assets DIR  the asset folder whose sound category names the music\n"
    "  --name NAME   import: the song's name (letters, digits, '_', '-', spaces); from the file's\n"
    "                name by default\n"
    "  --difficulty easy|normal|hard  import: about one marker every two beats, one or more a\n"
    "                beat, up to two a beat in loud parts (normal by default)\n"
    "  --out DIR     import: write into DIR instead of the songs folder\n"
    "  --replace     import: replace an existing song of the name\n"
    "  --help        print this and exit\n"
    "  --version     print the version and exit\n";

// Looked for in the folder of the level being checked; an imported song uses the list of the asset
// folder instead.
constexpr const char* kLevelListName = "levels.json";

enum class FileKind { Level, LevelList, BeatSheet, GradeTable };

// Goes by the presence of a key alone, tested in this order, so a root holding both "danceDatas"
// and "beats" counts as a level list. Everything else, even a root that is not an object, falls
// through to Level and meets the level checks.
FileKind KindOf(const DataValue& root) {
  if (root.IsObject()) {
    if (root.Find("danceDatas")) return FileKind::LevelList;
    if (root.Find("beats")) return FileKind::BeatSheet;
    if (root.Find("infos")) return FileKind::GradeTable;
  }
  return FileKind::Level;
}

void AppendEscaped(std::string& out, const std::string& text) {
  out += '"';
  // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass the c < 0x20 test
  // below; they are copied through unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

bool IsScalar(const DataValue& v) { return !v.IsArray() && !v.IsObject(); }
// An object may hold lists of scalars and still be flat, but a list may not hold lists:
// {"timeRange": [0, 4]} is flat, [[0, 4]] is not. The recursion is entered for array members
// alone.
bool IsFlat(const DataValue& v) {
  if (IsScalar(v)) return true;
  for (const auto& item : v.items)
    if (!IsScalar(item)) return false;
  for (const auto& [key, member] : v.members)
    if (!IsScalar(member) && !(member.IsArray() && IsFlat(member))) return false;
  return true;
}

// Declared ahead because AppendInline and AppendValue call each other.
void AppendValue(std::string& out, const DataValue& v, int depth, bool inlined);

// The depth sets nothing but padding, which inlined output never adds, so 0 serves at any nesting.
void AppendInline(std::string& out, const DataValue& v) { AppendValue(out, v, 0, true); }

// Appends at the current end of `out`; the caller has already written the indentation and key
// before the value. `depth` counts the containers around the value, and `inlined` is passed down
// so that a value started on one line stays there entirely.
void AppendValue(std::string& out, const DataValue& v, int depth, bool inlined) {
  // Children sit one level deeper than the closing bracket: at depth 1 they get 4 spaces and the
  // bracket gets 2.
  const std::string pad(static_cast<size_t>(2 * (depth + 1)), ' ');
  const std::string closePad(static_cast<size_t>(2 * depth), ' ');
  switch (v.kind) {
    case DataValue::Kind::Null: out += "null"; return;
    case DataValue::Kind::Bool: out += v.boolean ? "true" : "false"; return;
    case DataValue::Kind::Number: {
      char buf[64];
      // Without a precision, to_chars gives the shortest text that reads back as the same double,
      // whatever the locale; a whole number such as 3.0 comes out as "3".
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.number);
      out.append(buf, ec == std::errc() ? end : buf);
      return;
    }
    case DataValue::Kind::String: AppendEscaped(out, v.text); return;
    case DataValue::Kind::Array:
    case DataValue::Kind::Object: break;
  }
  const bool array = v.IsArray();
  const size_t count = array ? v.items.size() : v.members.size();
  if (count == 0) {
    out += array ? "[]" : "{}";
    return;
  }
  // Short flat values stay on one line, as authors lay them out.
  if (!inlined && IsFlat(v)) {
    std::string line;
    AppendInline(line, v);
    // Counts the value and the padding of its children, but not the key in front: at depth 1 the
    // padding is 4, so a value of up to 96 characters stays on one line.
    if (line.size() + pad.size() <= 100) {
      out += line;
      return;
    }
  }
  out += array ? '[' : '{';
  for (size_t i = 0; i < count; ++i) {
    // In the multi-line layout the newline and padding that follow do the separating, so the comma
    // carries no space there.
    if (i > 0) out += inlined ? ", " : ",";
    if (!inlined) out += "\n" + pad;
    if (array) {
      AppendValue(out, v.items[i], depth + 1, inlined);
    } else {
      AppendEscaped(out, v.members[i].key);
      out += ": ";
      AppendValue(out, v.members[i].value, depth + 1, inlined);
    }
  }
  if (!inlined) out += "\n" + closePad;
  out += array ? ']' : '}';
}

// A JSON number for a float: its shortest decimal form, read back as a double that converts to the
// same float, so that a range written here tiles exactly when it is read again.
DataValue FloatNumber(float f) {
  DataValue v;
  v.kind = DataValue::Kind::Number;
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  // Plain widening is the fallback. For 0.1f it gives 0.10000000149011612, while the shortest
  // float text "0.1" parses to the double 0.1, which casts back to 0.1f and is therefore taken, so
  // the file shows 0.1.
  double d = static_cast<double>(f);
  if (ec == std::errc()) {
    double parsed = 0;
    auto [p, pec] = std::from_chars(buf, end, parsed);
    if (pec == std::errc() && p == end && static_cast<float>(parsed) == f) d = parsed;
  }
  v.number = d;
  // True when the number has no fractional part: 2.0 sets it, 2.5 does not.
  v.integral = d == static_cast<double>(static_cast<long long>(d));
  return v;
}

DataValue RangeValue(Vec2 r) {
  DataValue v;
  v.kind = DataValue::Kind::Array;
  v.items = {FloatNumber(r.x), FloatNumber(r.y)};
  return v;
}

bool SameRange(const DataValue* stored, const DataValue& fresh) {
  return stored && stored->IsArray() && stored->items.size() == 2 && stored->items[0].IsNumber() &&
         stored->items[1].IsNumber() && stored->items[0].number == fresh.items[0].number &&
         stored->items[1].number == fresh.items[1].number;
}

// Puts `range` into a section's "timeRange", in place when it is there, else last.
bool SetRange(DataValue& section, Vec2 range) {
  DataValue fresh = RangeValue(range);
  for (auto& [key, value] : section.members) {
    if (key != "timeRange") continue;
    // False means the section is left alone; UpdateRanges uses this to avoid writing a file in
    // which nothing changed.
    if (SameRange(&value, fresh)) return false;
    // Assigning to the value alone leaves the key at its place among the members, which keeps the
    // file's key order.
    value = std::move(fresh);
    return true;
  }
  section.members.emplace_back("timeRange", std::move(fresh));
  return true;
}

// State of one run: the two streams and the sound category shared by its files. The streams are
// held by reference and must outlive the object.
class Author {
 public:
  Author(std::ostream& out, std::ostream& err, bool terminal) : out_(out), err_(err), terminal_(terminal) {}

  int Run(const std::vector<std::string>& args) {
    // The first argument that is neither empty nor starts with a dash decides. If it is "import",
    // Import reads the whole list again with its own options; otherwise the loop stops at once, so
    // a later file named import is not mistaken for the command.
    for (const std::string& a : args) {
      if (a.empty() || a[0] == '-') continue;
      if (a == "import") return Import(args);
      break;
    }
    std::string command, assets;
    std::vector<std::string> files;
    bool help = false, version = false;
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "--help" || a == "-h") {
        help = true;
      } else if (a == "--version") {
        version = true;
      } else if (a == "--assets" || a.rfind("--assets=", 0) == 0) {
        if (a == "--assets") {
          if (i + 1 >= args.size()) return Usage("--assets needs a value");
          assets = args[++i];
        } else {
          // 9 is the length of "--assets=".
          assets = a.substr(9);
        }
        // With an error code the test does not throw; a path that cannot be examined simply counts
        // as no folder.
        std::error_code ec;
        if (!std::filesystem::is_directory(assets, ec))
          return Usage("--assets takes an existing folder, not '" + assets + "'");
      } else if (a.size() > 1 && a[0] == '-') {
        return Usage("unknown option " + a);
      } else if (command.empty()) {
        command = a;
      } else {
        files.push_back(a);
      }
    }
    // Acted on only after the whole line has been read, so an unknown option gives a usage error
    // even beside --help.
    if (help) {
      out_ << kUsage;
      return 0;
    }
    if (version) {
      out_ << "procession-author " << PROCESSION_VERSION << "\n";
      return 0;
    }
    if (command.empty()) return Usage("a command is needed: validate, update-ranges or import");
    if (command != "validate" && command != "update-ranges") return Usage("unknown command " + command);
    if (files.empty()) return Usage(command + " needs at least one file");
    // Must come before any file is checked, since Sounds and ValidateLevel find their files
    // through AssetPath.
    if (!assets.empty()) SetAssetDirectory(assets);

    Engine engine;  // the sound category's clips and the log need one
    // The sink captures this object, so it is removed again before Run returns. It passes on
    // warnings and worse, and keeps lesser log lines out of the error stream.
    const int logSink = Log::AddSink([this](LogLevel level, std::string_view line) {
      if (level >= LogLevel::Warning) err_ << line << "\n";
    });
    bool clean = true;
    // The call stands left of && so that it runs for each file; with `clean` first, one bad file
    // would stop the checking of those after it.
    for (const std::string& file : files)
      clean = (command == "validate" ? Validate(file) : UpdateRanges(file)) && clean;
    Log::RemoveSink(logSink);
    return clean ? 0 : 1;
  }

 private:
  // Returns the exit status for a bad command line, so that callers can end with `return
  // Usage(...)`.
  int Usage(const std::string& problem) {
    err_ << "procession-author: " << problem << "\n"
         << "Try 'procession-author --help'.\n";
    return 2;
  }

  // Gives true when there was nothing to print, which callers use directly as the file's result.
  bool Report(const std::vector<std::string>& problems) {
    for (const std::string& p : problems) out_ << p << "\n";
    return problems.empty();
  }

  // Loads the category on the first call and remembers the attempt apart from its result, so a
  // failed load is not repeated. The failure message is still added for each file that asks. The
  // returned pointer is null on failure and otherwise stays owned by `sounds_`.
  const AudioDataCategory* Sounds(std::vector<std::string>& problems) {
    if (!soundsTried_) {
      soundsTried_ = true;
      const std::string path = AssetPath(AudioCenter::kCategoryAsset).string();
      std::error_code ec;
      if (std::filesystem::exists(path, ec)) sounds_ = AudioDataCategory::LoadFile(path);
      if (!sounds_) soundsProblem_ = path + ": no sound category could be read, so no music name can be checked";
    }
    if (!sounds_) problems.push_back(soundsProblem_);
    return sounds_.get();
  }

  bool Validate(const std::string& file) {
    DataValue root;
    std::string error;
    if (!ReadDataFile(file, root, error)) return Report({error});
    LevelLoader loader;
    switch (KindOf(root)) {
      case FileKind::LevelList: {
        // Set before the load it applies to. The list is loaded only when the sound category is
        // there; without it, the category's own message is what gets reported.
        loader.checkEveryLevel = true;
        const AudioDataCategory* sounds = Sounds(loader.problems);
        if (sounds) loader.LoadLevelList(file, sounds);
        break;
      }
      case FileKind::BeatSheet: loader.LoadBeatSheet(file); break;
      case FileKind::GradeTable: loader.LoadGradeTable(file); break;
      case FileKind::Level: ValidateLevel(root, file, loader); break;
    }
    // Problems from Sounds, ReadListContext and the loader all end up in this one list, so "ok" is
    // printed only when none of them added a line.
    const bool ok = Report(loader.problems);
    if (ok) out_ << file << ": ok\n";
    return ok;
  }

  void ValidateLevel(const DataValue& root, const std::string& file, LevelLoader& loader) {
    if (LevelLoader::IsSongLevel(root)) {
      // An imported song: its music and beat sheet beside it, its cameras those of the game's list.
      std::vector<std::string> cameras;
      int position = -1;
      const std::filesystem::path list = AssetPath(LevelLoader::kLevelListAsset);
      std::vector<std::string> listProblems;
      // The list is passed as its own file, because an imported song has no place in it. The
      // position and the problems found here are dropped; if no camera names could be read,
      // LoadSong gets null for them.
      ReadListContext(list, list.string(), position, cameras, listProblems);
      loader.LoadSong(file, cameras.empty() ? nullptr : &cameras);
      return;
    }
    LevelLoader::LevelChecks checks;
    checks.sounds = Sounds(loader.problems);
    std::vector<std::string> cameras;
    // For a bare "a.json" the parent path is empty, and the list is sought as "levels.json" in the
    // working directory.
    const std::filesystem::path listPath = std::filesystem::path(file).parent_path() / kLevelListName;
    // The checks hold a pointer to the local `cameras`, which therefore has to live until
    // LoadLevel returns.
    if (ReadListContext(listPath, file, checks.position, cameras, loader.problems)) checks.cameraNames = &cameras;
    // What cannot be checked was reported above; the rest still is, so one run shows every problem.
    loader.LoadLevel(root, file, checks);
  }

  // The camera names and this level's position, from the level list beside it.
  bool ReadListContext(const std::filesystem::path& listPath, const std::string& file, int& position,
                       std::vector<std::string>& cameras, std::vector<std::string>& problems) {
    std::error_code ec;
    if (!std::filesystem::exists(listPath, ec)) {
      problems.push_back(file + ": no level list " + listPath.string() +
                         " beside it to check its position and camera names against");
      return false;
    }
    DataValue list;
    std::string error;
    if (!ReadDataFile(listPath.string(), list, error)) {
      problems.push_back(error);
      return false;
    }
    // Looked up only in an object; any other root leaves both pointers null and ends in the
    // message below.
    const DataValue* names = list.IsObject() ? list.Find("cameraNames") : nullptr;
    const DataValue* levels = list.IsObject() ? list.Find("danceDatas") : nullptr;
    if (!names || !names->IsArray() || !levels || !levels->IsArray()) {
      problems.push_back(listPath.string() + ": should hold a level list with \"cameraNames\" and \"danceDatas\"");
      return false;
    }
    for (const DataValue& n : names->items)
      if (n.IsString()) cameras.push_back(n.text);
    const std::filesystem::path folder = listPath.parent_path();
    // Entries that are not strings are skipped but still counted, so the position is the index in
    // "danceDatas": a match on the third entry gives 2.
    for (size_t i = 0; i < levels->items.size(); ++i) {
      const DataValue& entry = levels->items[i];
      if (!entry.IsString()) continue;
      std::error_code same;
      // Compares the files themselves, not their spelling, so "./a.json" and a link to it match as
      // well. An entry whose file is missing sets the error code and counts as no match.
      if (std::filesystem::equivalent(folder / entry.text, file, same)) {
        position = static_cast<int>(i);
        return true;
      }
    }
    // Still returns true: the camera names were read and can be checked, while `position` keeps
    // the value the caller gave it.
    problems.push_back(file + ": is not listed in the danceDatas of " + listPath.string());
    return true;
  }

  // Gives 2 for a bad command line, 1 when the import fails and 0 when it is done or help was
  // asked for.
  int Import(const std::vector<std::string>& args) {
    std::string song;
    SongImportOptions options;
    bool sawImport = false;
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      // Takes the value in either spelling, "--name=X" or "--name X"; the second form advances `i`
      // so that the main loop does not read the value as the song. It fails only when nothing
      // follows the option: "--name=" succeeds with an empty text, which is why --out tests for
      // that itself.
      auto value = [&](const char* option, std::string& into) {
        const std::string prefix = std::string(option) + "=";
        if (a.rfind(prefix, 0) == 0) {
          into = a.substr(prefix.size());
          return true;
        }
        if (a != option || i + 1 >= args.size()) return false;
        into = args[++i];
        return true;
      };
      std::string text;
      if (a == "--help" || a == "-h") {
        out_ << kUsage;
        return 0;
      } else if (a == "--replace") {
        options.replace = true;
      } else if (a == "--name" || a.rfind("--name=", 0) == 0) {
        if (!value("--name", options.name)) return Usage("--name needs a value");
        if (std::string problem = SongNameProblem(options.name); !problem.empty())
          return Usage("--name \"" + options.name + "\": " + problem);
      } else if (a == "--difficulty" || a.rfind("--difficulty=", 0) == 0) {
        if (!value("--difficulty", text) || !ParseChartDifficulty(text, options.difficulty))
          return Usage("--difficulty takes easy, normal or hard");
      } else if (a == "--out" || a.rfind("--out=", 0) == 0) {
        if (!value("--out", text) || text.empty()) return Usage("--out needs a folder");
        options.folder = text;
      } else if (a == "--assets" || a.rfind("--assets=", 0) == 0) {
        if (!value("--assets", text)) return Usage("--assets needs a value");
      } else if (a.size() > 1 && a[0] == '-') {
        return Usage("unknown option " + a);
      } else if (!sawImport && a == "import") {
        sawImport = true;
      } else if (song.empty()) {
        song = a;
      } else {
        return Usage("import takes one song, not also " + a);
      }
    }
    if (song.empty()) return Usage("import needs a song file");

    // -1 means that no bar has been drawn: it lets 0% through as a change and tells the clean-up
    // below whether there is anything to erase.
    int shown = -1;
    // Called with the share done, which must stay within 0 to 1 because the lengths below are cast
    // to an unsigned size. It redraws only when the whole percentage changes, so frequent calls
    // cost little output.
    auto progress = [&](double f) {
      if (!terminal_) return;
      const int percent = static_cast<int>(f * 100);
      if (percent == shown) return;
      shown = percent;
      // The bar has 30 cells: 50% gives 15 marks and 15 spaces.
      const int filled = percent * 30 / 100;
      err_ << "\rImporting [" << std::string(static_cast<size_t>(filled), '#')
           << std::string(static_cast<size_t>(30 - filled), ' ') << "] " << percent << "%" << std::flush;
    };
    SongImport result;
    std::string error;
    const bool ok = ImportSong(song, options, result, error, progress);
    // At 100% the bar line is 47 characters long, so 48 spaces wipe it before the result or the
    // error is printed.
    if (terminal_ && shown >= 0) err_ << "\r" << std::string(48, ' ') << "\r" << std::flush;
    if (!ok) {
      err_ << "procession-author: " << error << "\n";
      return 1;
    }
    // Rounded before it is split into minutes and seconds: 179.6 s becomes 180 and shows as 3:00,
    // where rounding the seconds alone would give 2:60.
    const auto seconds = static_cast<int>(std::lround(result.analysis.length));
    char line[512];
    std::snprintf(line, sizeof line,
                  "%s: %.1f BPM, %d:%02d, %zu markers (%s), %zu dance and %zu camera sections, written to %s\n",
                  result.name.c_str(), result.analysis.Tempo(), seconds / 60, seconds % 60, result.chart.markers.size(),
                  ChartDifficultyName(options.difficulty), result.chart.level.danceSections.size(),
                  result.chart.level.cameraSections.size(), result.level.parent_path().string().c_str());
    out_ << line;
    return 0;
  }

  bool UpdateRanges(const std::string& file) {
    DataValue root;
    std::string error;
    if (!ReadDataFile(file, root, error)) return Report({error});
    // Lists, beat sheets and grade tables are refused before the level loader sees them.
    if (KindOf(root) != FileKind::Level) return Report({file + ": is not a level file; only levels have sections"});
    LevelLoader loader;
    LevelLoader::LevelChecks checks;
    // The stored ranges are about to be recomputed, so their check is turned off for this load.
    checks.sectionRanges = false;
    auto level = loader.LoadLevel(root, file, checks);
    if (!level) return Report(loader.problems);
    // Changes the loaded level only; the loop below carries the new ranges over into the parsed
    // tree, which is what gets written.
    level->UpdateSectionRange();

    bool changed = false;
    for (auto& [key, value] : root.members) {
      // Pairs sections by index, so the loaded level must hold one section per item of the file,
      // in the same order. SetRange stands left of || so that it runs for each section even after
      // one has changed.
      if (key == "danceSections")
        for (size_t i = 0; i < value.items.size(); ++i)
          changed = SetRange(value.items[i], level->danceSections[i].timeRange) || changed;
      if (key == "cameraSections")
        for (size_t i = 0; i < value.items.size(); ++i)
          changed = SetRange(value.items[i], level->cameraSections[i].timeRange) || changed;
    }
    // Without a change the file is not written at all, so its layout stays as the author left it.
    if (!changed) {
      out_ << file << ": ranges already up to date\n";
      return true;
    }
    // The whole tree is written anew in the layout of DataText, not just the changed ranges.
    if (!detail::WriteFileAtomically(file, detail::DataText(root), error)) return Report({error});
    out_ << file << ": ranges updated\n";
    return true;
  }

  std::ostream& out_;
  std::ostream& err_;
  // Governs the progress bar alone; messages are printed either way.
  bool terminal_ = false;
  std::shared_ptr<AudioDataCategory> sounds_;
  bool soundsTried_ = false;
  // Kept so that later files get the same message without another attempt to load.
  std::string soundsProblem_;
};

}  // namespace

namespace detail {

// Starts at depth 0 with the multi-line layout allowed, and ends the text with a newline.
std::string DataText(const DataValue& value) {
  std::string out;
  AppendValue(out, value, 0, false);
  out += '\n';
  return out;
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
  // The rename would replace a file the user made read-only (even for root, who may write
  // anything): its write bits say it is not to change.
  struct stat st {};
  // Mode 0444 has no bit of 0222 and is refused outright; 0644 passes that test, and access then
  // decides for the current user. A path that does not exist yet fails stat and skips the check.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)) {
    error = path + ": is read-only; make it writable to update it; the file is unchanged";
    return false;
  }
  // Held until the new text is in place, so that the leftovers removed below are never those of
  // another update of the same file still under way.
  const int lock = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // LOCK_NB makes a second update fail at once instead of waiting. When the file cannot be opened,
  // as when it does not exist yet, the write goes on without a lock.
  if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock);
    error = path + ": another update of it is under way; the file is unchanged";
    return false;
  }
  OutputFile::RemoveLeftovers(path);
  // A failed write is kept by the file and reported by Commit.
  OutputFile file;
  bool written = false;
  if (file.Open(path, error)) {
    file.Write(text.data(), text.size());
    written = file.Commit(error);
  }
  // Closing the descriptor releases the lock, so it comes after Commit.
  if (lock >= 0) ::close(lock);
  // Open or Commit has already put the reason into `error`; this adds what became of the file.
  if (!written) error += "; the file is unchanged";
  return written;
}

}  // namespace detail

// Each call makes its own Author, so nothing carries over from one run to the next.
int RunAuthor(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  return Author(out, err, errIsTerminal).Run(args);
}

}  // namespace procession
