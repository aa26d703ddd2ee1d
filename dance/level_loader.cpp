#include "dance/level_loader.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <set>

#include "dance/marker_spacing.h"
#include "dance/score.h"
#include "platform/core/engine.h"
#include "platform/io/assets.h"
#include "platform/io/data_file.h"
#include "sound/audio_center.h"

namespace procession {

namespace {

// Builds the field paths used in messages: Indexed("danceSections", 2) + ".time" reads
// "danceSections[2].time".
std::string Indexed(const std::string& field, size_t i) { return field + "[" + std::to_string(i) + "]"; }

// to_chars ignores the locale and writes the shortest digits that read back as the same double, so
// messages show 0.5 everywhere.
std::string NumberText(double n) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

// What a value is, for "..., not X" in messages.
std::string Shown(const DataValue& v) {
  switch (v.kind) {
    case DataValue::Kind::Number: return NumberText(v.number);
    case DataValue::Kind::String: return "\"" + DataKeyText(v.text) + "\"";
    default: return DataValue::KindName(v.kind);
  }
}

// The floats are widened to double before printing, so 0.1f shows as 0.10000000149011612, the
// value held rather than the digits typed in the file.
std::string ShownRange(Vec2 r) {
  return "[" + NumberText(static_cast<double>(r.x)) + ", " + NumberText(static_cast<double>(r.y)) + "]";
}

// Reads the fields of one file, noting every problem and carrying on where it can, so that one
// pass reports all of them.
class FieldReader {
 public:
  // The path is kept as messages show it: a line break in a file name must not split a problem line.
  FieldReader(const std::string& path, std::vector<std::string>& problems)
      : path_(DataKeyText(path)), problems_(problems) {}

  bool Failed() const { return failed_; }

  void Problem(const std::string& field, const std::string& what) {
    problems_.push_back(path_ + ": field \"" + field + "\" " + what);
    failed_ = true;
  }

  // Every member of `object` must be one of `known`.
  void KnownFields(const DataValue& object, const std::string& prefix, std::initializer_list<const char*> known,
                   const char* what) {
    for (const auto& [key, value] : object.members) {
      bool found = false;
      for (const char* k : known) found = found || key == k;
      if (!found) Problem(prefix + DataKeyText(key), std::string("is not a field of ") + what);
    }
  }

  const DataValue* Required(const DataValue& object, const std::string& prefix, const char* key) {
    const DataValue* v = object.Find(key);
    if (!v) Problem(prefix + key, "is missing");
    return v;
  }

  // A finite number within a float's range; false (with a problem noted) otherwise.
  bool Float(const DataValue& v, const std::string& field, float& out) {
    if (!v.IsNumber()) {
      Problem(field, "should be a number, not " + Shown(v));
      return false;
    }
    // The range is tested before the cast because converting a double beyond the float range is
    // undefined; 1e39 is refused here. On failure `out` keeps its value.
    if (!std::isfinite(v.number) || std::fabs(v.number) > FLT_MAX) {
      Problem(field, "should be a finite number, not " + Shown(v));
      return false;
    }
    out = static_cast<float>(v.number);
    return true;
  }

  bool PositiveFloat(const DataValue& v, const std::string& field, float& out) {
    // The last test catches lengths that are positive as a double but vanish as a float: 1e-50
    // would become 0. It stands last so that the cast is reached only for values within the float
    // range.
    if (!v.IsNumber() || !std::isfinite(v.number) || v.number <= 0 || v.number > FLT_MAX ||
        static_cast<float>(v.number) <= 0) {
      Problem(field, "should be a positive finite number of seconds, not " + Shown(v));
      return false;
    }
    out = static_cast<float>(v.number);
    return true;
  }

  bool Int(const DataValue& v, const std::string& field, int& out) {
    // The range test keeps the cast defined: 3000000000 is whole but above INT_MAX, so it is
    // refused with the same message as 1.5.
    if (!v.IsNumber() || !v.integral || v.number < INT_MIN || v.number > INT_MAX) {
      Problem(field, "should be a whole number, not " + Shown(v));
      return false;
    }
    out = static_cast<int>(v.number);
    return true;
  }

  bool Text(const DataValue& v, const std::string& field, std::string& out) {
    if (!v.IsString()) {
      Problem(field, "should be a string, not " + Shown(v));
      return false;
    }
    out = v.text;
    return true;
  }

  bool Pair(const DataValue& v, const std::string& field, Vec2& out) {
    if (!v.IsArray() || v.items.size() != 2) {
      Problem(field, "should be a list of two numbers");
      return false;
    }
    float x = 0, y = 0;
    // Both are read, so a bad pair reports each bad number.
    const bool xRead = Float(v.items[0], Indexed(field, 0), x);
    const bool yRead = Float(v.items[1], Indexed(field, 1), y);
    // Written only when both halves were read, so a bad pair leaves the old value whole.
    if (xRead && yRead) out = Vec2(x, y);
    return xRead && yRead;
  }

  // Null means a problem has been noted. An empty list is returned as it is; callers that need an
  // entry check for that themselves.
  const DataValue* List(const DataValue& object, const std::string& prefix, const char* key, const char* of) {
    const DataValue* v = Required(object, prefix, key);
    if (v && !v->IsArray()) {
      Problem(prefix + key, std::string("should be a list of ") + of);
      return nullptr;
    }
    return v;
  }

 private:
  const std::string path_;
  std::vector<std::string>& problems_;
  // Kept per reader instead of testing whether problems_ is empty: that list is shared by all the
  // files one loader reads, so it may already hold lines about another file.
  bool failed_ = false;
};

bool ReadRoot(const std::string& path, DataValue& root, std::vector<std::string>& problems) {
  std::string error;
  if (ReadDataFile(path, root, error)) return true;
  // The reader's line begins with the path as given; a line break in it must not split the line.
  if (error.compare(0, path.size(), path) == 0) error.replace(0, path.size(), DataKeyText(path));
  problems.push_back(error);
  return false;
}

// The stored ranges of one list against the ones UpdateSectionRange gives; reports the first that
// differs, since every later one differs with it.
template <class Section>
void CheckTiling(FieldReader& reader, const std::vector<Section>& stored, const std::vector<Section>& expected,
                 const char* list) {
  // `expected` must be a retiled copy of `stored`, as one index serves both. Lengths 2 and 3
  // stored as [0, 2] and [2, 6] give a problem at index 1, which should be [2, 5].
  for (size_t i = 0; i < stored.size(); ++i) {
    if (stored[i].timeRange == expected[i].timeRange) continue;
    reader.Problem(Indexed(list, i) + ".timeRange",
                   "should be " + ShownRange(expected[i].timeRange) +
                       " to tile the list from 0 (run procession-author update-ranges), not " +
                       ShownRange(stored[i].timeRange));
    return;
  }
}

}  // namespace

void LevelLoader::Problem(const std::string& path, const std::string& field, const std::string& what) {
  problems.push_back(DataKeyText(path) + ": field \"" + field + "\" " + what);
}

void LevelLoader::LogProblems() const {
  for (const std::string& line : problems) Log::Error(line);
}

std::shared_ptr<DanceData> LevelLoader::LoadLevel(const std::string& path, const LevelChecks& checks) {
  DataValue root;
  if (!ReadRoot(path, root, problems)) return nullptr;
  return LoadLevel(root, path, checks);
}

std::shared_ptr<DanceData> LevelLoader::LoadLevel(const DataValue& root, const std::string& path,
                                                  const LevelChecks& checks) {
  FieldReader r(path, problems);
  if (!root.IsObject()) {
    problems.push_back(DataKeyText(path) + ": should hold a level, an object with \"name\", \"level\", \"music\", ...");
    return nullptr;
  }
  auto data = std::make_shared<DanceData>();
  r.KnownFields(root, "",
                {"name", "level", "music", "timeRange", "beatTime", "danceSpeed", "danceSections", "cameraSections"},
                "a level");

  if (const DataValue* v = r.Required(root, "", "name"); v && r.Text(*v, "name", data->name) && data->name.empty())
    r.Problem("name", "should not be empty");
  if (const DataValue* v = r.Required(root, "", "level"); v && r.Int(*v, "level", data->level)) {
    if (checks.position >= 0 && data->level != checks.position)
      r.Problem("level", "should be " + std::to_string(checks.position) + ", the level's position in the list, not " +
                             std::to_string(data->level));
  }
  if (const DataValue* v = r.Required(root, "", "music")) {
    std::string music;
    if (r.Text(*v, "music", music) && !checks.songFolder.empty()) {
      const std::filesystem::path file = std::filesystem::path(checks.songFolder) / music;
      std::error_code ec;
      if (music.find('/') != std::string::npos || music.find('\\') != std::string::npos || music.size() < 5 ||
          music.compare(music.size() - 4, 4, ".ogg") != 0 || music.front() == '.')
        r.Problem("music", "should name the song's Ogg file beside the level, \"NAME.ogg\", not \"" + music + "\"");
      else if (!std::filesystem::is_regular_file(file, ec))
        r.Problem("music", "names \"" + music + "\", which is not beside the level");
      else {
        data->music = std::make_shared<AudioData>();
        data->music->name = music;
        data->music->mixerGroup = AudioData::MixerGroup::Music;
        data->music->volume = 0.85f;
        data->music->spatialBlend = 0;
        std::string error;
        if (auto clip = AudioClip::Open(file.string(), error))
          data->music->clips.push_back(clip);
        else
          r.Problem("music", "names \"" + music + "\", which cannot be played: " + error);
      }
    } else if (checks.sounds && v->IsString()) {
      data->music = checks.sounds->ByName(music);
      if (!data->music)
        r.Problem("music", "should name a sound definition of the sound category, not \"" + DataKeyText(music) + "\"");
    }
  }
  if (const DataValue* v = r.Required(root, "", "timeRange"); v && r.Pair(*v, "timeRange", data->timeRange)) {
    if (!(data->timeRange.x < data->timeRange.y))
      r.Problem("timeRange", "should start before it ends (x < y), not " + ShownRange(data->timeRange));
  }
  if (const DataValue* v = r.Required(root, "", "beatTime")) r.PositiveFloat(*v, "beatTime", data->beatTime);
  if (const DataValue* v = root.Find("danceSpeed")) r.Float(*v, "danceSpeed", data->danceSpeed);

  if (const DataValue* list = r.List(root, "", "danceSections", "dance sections")) {
    if (list->items.empty()) r.Problem("danceSections", "is empty (at least one dance section)");
    for (size_t i = 0; i < list->items.size(); ++i) {
      const std::string at = Indexed("danceSections", i);
      const DataValue& s = list->items[i];
      DanceData::DanceSection section;
      if (!s.IsObject()) {
        r.Problem(at, "should be a dance section, an object with \"dance\", \"time\", \"speed\", \"timeRange\"");
      } else {
        r.KnownFields(s, at + ".", {"dance", "time", "speed", "timeRange"}, "a dance section");
        if (const DataValue* v = s.Find("dance")) r.Int(*v, at + ".dance", section.dance);
        if (const DataValue* v = r.Required(s, at + ".", "time")) r.PositiveFloat(*v, at + ".time", section.time);
        if (const DataValue* v = s.Find("speed")) r.Float(*v, at + ".speed", section.speed);
        if (const DataValue* v = s.Find("timeRange"))
          r.Pair(*v, at + ".timeRange", section.timeRange);
        else if (checks.sectionRanges)
          r.Problem(at + ".timeRange", "is missing (run procession-author update-ranges)");
      }
      data->danceSections.push_back(section);
    }
  }

  if (const DataValue* list = r.List(root, "", "cameraSections", "camera sections")) {
    if (list->items.empty()) r.Problem("cameraSections", "is empty (at least one camera section)");
    for (size_t i = 0; i < list->items.size(); ++i) {
      const std::string at = Indexed("cameraSections", i);
      const DataValue& s = list->items[i];
      DanceData::CameraSection section;
      if (!s.IsObject()) {
        r.Problem(at, "should be a camera section, an object with \"name\", \"time\", \"timeRange\"");
      } else {
        r.KnownFields(s, at + ".", {"name", "time", "timeRange"}, "a camera section");
        if (const DataValue* v = r.Required(s, at + ".", "name"); v && r.Text(*v, at + ".name", section.name)) {
          if (checks.cameraNames && std::find(checks.cameraNames->begin(), checks.cameraNames->end(), section.name) ==
                                        checks.cameraNames->end())
            r.Problem(at + ".name", "should name a camera of the level list's cameraNames, not \"" +
                                        DataKeyText(section.name) + "\"");
        }
        if (const DataValue* v = r.Required(s, at + ".", "time")) r.PositiveFloat(*v, at + ".time", section.time);
        if (const DataValue* v = s.Find("timeRange"))
          r.Pair(*v, at + ".timeRange", section.timeRange);
        else if (checks.sectionRanges)
          r.Problem(at + ".timeRange", "is missing (run procession-author update-ranges)");
      }
      data->cameraSections.push_back(section);
    }
  }

  // Tiling is judged only on sections that read whole, or a bad length would be reported twice.
  if (checks.sectionRanges && !r.Failed()) {
    DanceData expected = *data;
    expected.UpdateSectionRange();
    CheckTiling(r, data->danceSections, expected.danceSections, "danceSections");
    CheckTiling(r, data->cameraSections, expected.cameraSections, "cameraSections");
  }
  return r.Failed() ? nullptr : data;
}

std::shared_ptr<DanceDataCategory> LevelLoader::LoadLevelList(const std::string& path,
                                                              const AudioDataCategory* sounds) {
  DataValue root;
  if (!ReadRoot(path, root, problems)) return nullptr;
  FieldReader r(path, problems);
  if (!root.IsObject()) {
    problems.push_back(DataKeyText(path) +
                       ": should hold a level list, an object with \"cameraNames\" and \"danceDatas\"");
    return nullptr;
  }
  r.KnownFields(root, "", {"cameraNames", "danceDatas"}, "a level list");
  auto category = std::make_shared<DanceDataCategory>();
  if (const DataValue* names = r.List(root, "", "cameraNames", "camera names")) {
    for (size_t i = 0; i < names->items.size(); ++i) {
      std::string name;
      if (!r.Text(names->items[i], Indexed("cameraNames", i), name)) continue;
      if (name.empty())
        r.Problem(Indexed("cameraNames", i), "should not be empty");
      else if (std::find(category->cameraNames.begin(), category->cameraNames.end(), name) !=
               category->cameraNames.end())
        r.Problem(Indexed("cameraNames", i), "repeats \"" + DataKeyText(name) + "\"");
      else
        category->cameraNames.push_back(name);
    }
  }
  std::vector<std::string> files;
  if (const DataValue* list = r.List(root, "", "danceDatas", "level file names")) {
    if (list->items.empty()) r.Problem("danceDatas", "is empty (at least one level)");
    for (size_t i = 0; i < list->items.size(); ++i) {
      std::string file;
      if (!r.Text(list->items[i], Indexed("danceDatas", i), file)) continue;
      if (!IsNameInsideFolder(file))
        r.Problem(Indexed("danceDatas", i),
                  "should name a level file inside the list's folder, not \"" + DataKeyText(file) + "\"");
      else
        files.push_back(file);
    }
  }
  if (r.Failed()) return nullptr;

  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  bool offered = true;
  for (size_t i = 0; i < files.size(); ++i) {
    LevelChecks checks;
    checks.position = static_cast<int>(i);
    checks.sounds = sounds;
    checks.cameraNames = &category->cameraNames;
    auto level = LoadLevel((folder / files[i]).string(), checks);
    if (!level && offered) {
      if (i + 1 < files.size())
        Problem(path, Indexed("danceDatas", i),
                "names a rejected level; it and the " + std::to_string(files.size() - i - 1) +
                    " after it are not offered, since levels unlock in list order");
      else
        Problem(path, Indexed("danceDatas", i), "names a rejected level; it is not offered");
      offered = false;
    }
    if (offered) category->danceDatas.push_back(std::move(level));
    if (!offered && !checkEveryLevel) break;
  }
  return category;
}

std::shared_ptr<DanceSheetData> LevelLoader::LoadBeatSheet(const std::string& path) {
  DataValue root;
  if (!ReadRoot(path, root, problems)) return nullptr;
  FieldReader r(path, problems);
  if (!root.IsObject()) {
    problems.push_back(DataKeyText(path) + ": should hold a beat sheet, an object with \"beats\"");
    return nullptr;
  }
  r.KnownFields(root, "", {"beats"}, "a beat sheet");
  const size_t before = problems.size();
  auto sheet = std::make_shared<DanceSheetData>();
  if (const DataValue* beats = r.List(root, "", "beats", "beats")) {
    for (size_t i = 0; i < beats->items.size(); ++i) {
      const std::string at = Indexed("beats", i);
      const DataValue& b = beats->items[i];
      if (!b.IsObject()) {
        r.Problem(at, "should be a beat, an object with \"pos\"");
        continue;
      }
      r.KnownFields(b, at + ".", {"pos", "time"}, "a beat");
      DanceSheetData::Beat beat;
      if (const DataValue* pos = r.Required(b, at + ".", "pos")) {
        if (pos->IsString() && pos->text == "L")
          beat.pos = DanceSheetData::PosType::L;
        else if (pos->IsString() && pos->text == "R")
          beat.pos = DanceSheetData::PosType::R;
        else
          r.Problem(at + ".pos", "should be \"L\" or \"R\", not " + Shown(*pos));
      }
      if (const DataValue* t = b.Find("time")) {
        float time = 0;
        if (r.Float(*t, at + ".time", time) && time < 0) r.Problem(at + ".time", "should not be negative");
        if (sheet->times.size() != sheet->beats.size())
          r.Problem(at + ".time", "is given, but not for the beats before it: every beat has a time or none");
        sheet->times.push_back(time);
      } else if (!sheet->times.empty()) {
        r.Problem(at + ".time", "is missing, but the beats before it have one: every beat has a time or none");
      }
      sheet->beats.push_back(beat);
    }
  }
  if (!r.Failed() && !sheet->times.empty()) {
    std::vector<DanceSheetData::PosType> sides;
    for (const auto& b : sheet->beats) sides.push_back(b.pos);
    for (std::string& line : MarkerSpacing::Problems(sheet->times, sides, path)) problems.push_back(std::move(line));
    if (problems.size() > before) return nullptr;
  }
  return r.Failed() ? nullptr : sheet;
}

bool LevelLoader::IsSongMusic(const std::string& music) {
  return music.size() > 4 && music.compare(music.size() - 4, 4, ".ogg") == 0;
}

bool LevelLoader::IsSongLevel(const DataValue& root) {
  const DataValue* music = root.IsObject() ? root.Find("music") : nullptr;
  return music && music->IsString() && IsSongMusic(music->text);
}

std::shared_ptr<DanceData> LevelLoader::LoadSong(const std::string& path, const std::vector<std::string>* cameraNames,
                                                 std::shared_ptr<DanceSheetData>* sheetOut) {
  const std::filesystem::path file(path);
  LevelChecks checks;
  checks.cameraNames = cameraNames;
  checks.songFolder = file.parent_path().empty() ? std::string(".") : file.parent_path().string();
  auto level = LoadLevel(path, checks);
  const std::filesystem::path sheetPath = file.parent_path() / (file.stem().string() + "_beats.json");
  auto sheet = LoadBeatSheet(sheetPath.string());
  if (!level || !sheet) return nullptr;
  if (level->level != -1) {
    // Progress unlocks the level after the one won; a song must never stand for one of the game's.
    Problem(path, "level",
            "should be -1 for a song, which has no place in the level list, not " + std::to_string(level->level));
    return nullptr;
  }
  const std::string where = sheetPath.string();
  if (sheet->times.empty() && !sheet->beats.empty()) {
    problems.push_back(where +
                       ": field \"beats\" should give every beat its \"time\", as an imported song's sheet does");
    return nullptr;
  }
  bool inside = true;
  for (size_t i = 0; i < sheet->times.size() && inside; ++i) {
    // Room to spawn a marker after the run starts, and to judge it before the run ends.
    if (sheet->times[i] < 3.0f || sheet->times[i] > level->timeRange.y - 1.0f) {
      problems.push_back(where + ": field \"beats[" + std::to_string(i) +
                         "].time\" should lie from 3 s to 1 s before the run ends (" + NumberText(level->timeRange.y) +
                         " s), not " + NumberText(sheet->times[i]));
      inside = false;
    }
  }
  if (!inside) return nullptr;
  if (sheetOut) *sheetOut = std::move(sheet);
  level->song = file.stem().string();
  return level;
}

std::shared_ptr<GradeConfig> LevelLoader::LoadGradeTable(const std::string& path) {
  DataValue root;
  if (!ReadRoot(path, root, problems)) return nullptr;
  FieldReader r(path, problems);
  if (!root.IsObject()) {
    problems.push_back(DataKeyText(path) + ": should hold a grade table, an object with \"infos\"");
    return nullptr;
  }
  r.KnownFields(root, "", {"infos"}, "a grade table");
  auto table = std::make_shared<GradeConfig>();
  if (const DataValue* infos = r.List(root, "", "infos", "grade entries")) {
    for (size_t i = 0; i < infos->items.size(); ++i) {
      const std::string at = Indexed("infos", i);
      const DataValue& e = infos->items[i];
      if (!e.IsObject()) {
        r.Problem(at, "should be a grade entry, an object with \"grade\" and \"range\"");
        continue;
      }
      r.KnownFields(e, at + ".", {"grade", "range"}, "a grade entry");
      GradeConfig::Info info;
      if (const DataValue* g = r.Required(e, at + ".", "grade")) {
        bool found = false;
        for (int k = 0; k < kGradeCount && !found; ++k) {
          if (g->IsString() && g->text == GradeName(static_cast<Grade>(k))) {
            info.grade = static_cast<Grade>(k);
            found = true;
          }
        }
        if (!found) r.Problem(at + ".grade", "should be one of Perfect, Good, OK, Pass, Miss, not " + Shown(*g));
      }
      if (const DataValue* range = r.Required(e, at + ".", "range");
          range && r.Pair(*range, at + ".range", info.range)) {
        if (info.range.x > info.range.y)
          r.Problem(at + ".range", "should not end below its start, not " + ShownRange(info.range));
      }
      table->infos.push_back(info);
    }
  }
  return r.Failed() ? nullptr : table;
}

std::shared_ptr<DanceDataCategory> LevelLoader::LoadGameLevels(const char* listAsset) {
  AudioCenter* center = AudioCenter::Instance();
  LevelLoader loader;
  // The list is read even without a sound category, so that its other problems are still logged;
  // the levels are cleared afterwards.
  auto category =
      loader.LoadLevelList(AssetPath(listAsset).string(), center ? center->audioDataCategory.get() : nullptr);
  if (!center || !center->audioDataCategory) {
    // Without a sound category no music name can be checked, so no level can be played.
    loader.problems.push_back(AssetPath(listAsset).string() +
                              ": no sound category is loaded, so the levels' music cannot be found");
    if (category) category->danceDatas.clear();
  }
  loader.LogProblems();
  return category;
}

std::shared_ptr<DanceSheetData> LevelLoader::LoadGameBeatSheet(const std::string& asset) {
  LevelLoader loader;
  auto sheet = loader.LoadBeatSheet(FindAsset(asset).string());
  loader.LogProblems();
  return sheet;
}

std::shared_ptr<DanceSheetData> LevelLoader::LoadLevelBeatSheet(const DanceData& level) {
  if (level.music && IsSongMusic(level.music->name) && !level.music->clips.empty() && level.music->clips[0]) {
    const std::filesystem::path music(level.music->clips[0]->Path());
    LevelLoader loader;
    auto sheet = loader.LoadBeatSheet((music.parent_path() / (music.stem().string() + "_beats.json")).string());
    loader.LogProblems();
    return sheet;
  }
  return LoadGameBeatSheet(Score::BeatSheetAssetFor(level.music ? level.music->name : std::string()));
}

std::shared_ptr<GradeConfig> LevelLoader::LoadGameGradeTable() {
  LevelLoader loader;
  auto table = loader.LoadGradeTable(AssetPath(kGradeTableAsset).string());
  loader.LogProblems();
  return table;
}

}  // namespace procession
