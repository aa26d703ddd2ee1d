#include "sound/audio_data_category.h"

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "platform/io/assets.h"
#include "platform/io/data_file.h"

namespace procession {

std::shared_ptr<AudioData> AudioDataCategory::ByName(std::string_view name) const {
  auto it = audioDataDictionary.find(std::string(name));
  return it == audioDataDictionary.end() ? nullptr : it->second;
}

std::shared_ptr<AudioData> AudioDataCategory::ById(int id) const {
  if (id < 0 || static_cast<size_t>(id) >= audioDataList.size()) return nullptr;
  return audioDataList[static_cast<size_t>(id)];
}

// A clip shared by several definitions is asked to load once for each of them.
void AudioDataCategory::Load() {
  for (auto& data : audioDataList) {
    if (!data) continue;
    for (auto& clip : data->clips)
      if (clip) clip->LoadAudioData();
  }
}

// Rebuilt from nothing, so a renamed or removed definition leaves no old key behind. An empty slot
// still uses up its index: a list of A, empty, B gives ids 0 and 2. If two definitions share a
// name, the later one takes the key; LoadFile refuses such a file before it gets here.
void AudioDataCategory::OnListChanged() {
  audioDataDictionary.clear();
  for (size_t i = 0; i < audioDataList.size(); ++i) {
    auto& data = audioDataList[i];
    if (!data) continue;
    data->id = static_cast<int>(i);
    if (!data->name.empty()) audioDataDictionary[data->name] = data;
  }
}

namespace {

// Reads one definition; on failure `error` holds "field: what".
class DefinitionReader {
 public:
  // The clip table is held by reference and must outlive the reader.
  DefinitionReader(const std::filesystem::path& folder, std::map<std::string, std::shared_ptr<AudioClip>>& clips)
      : folder_(folder), clips_(clips) {}

  // On failure `out` may already hold some clips and fields, so the caller has to throw it away.
  bool Read(const DataValue& v, const std::string& field, AudioData& out, std::string& error) {
    if (!v.IsObject()) return Fail(error, field, "should be an object");
    // Checking the keys first turns a misspelt optional field into an error; otherwise it would
    // silently keep its default.
    static const std::set<std::string> known = {
        "clips", "name",      "volume",         "volumeVariant", "pitch", "pitchVariant", "mixerGroup",
        "loop",  "startTime", "randomStartPos", "delay",         "fade",  "spatialBlend"};
    for (const auto& [key, value] : v.members)
      if (!known.count(key)) return Fail(error, field + "." + DataKeyText(key), "is not a field of a sound definition");

    const DataValue* clips = v.Find("clips");
    if (!clips) return Fail(error, field + ".clips", "is missing (at least one clip)");
    if (!clips->IsArray()) return Fail(error, field + ".clips", "should be a list of clip file names");
    if (clips->items.empty()) return Fail(error, field + ".clips", "is empty (at least one clip)");
    for (size_t i = 0; i < clips->items.size(); ++i) {
      const std::string at = field + ".clips[" + std::to_string(i) + "]";
      const DataValue& c = clips->items[i];
      if (!c.IsString()) return Fail(error, at, "should be a clip file name");
      auto clip = OpenClip(c.text, at, error);
      if (!clip) return false;
      out.clips.push_back(std::move(clip));
    }
    // Runs once the clips are in and before "name" is read, so an authored name replaces the
    // derived one.
    out.OnClipsChanged();

    // The chain stops at the first failure, which keeps that field's message in `error`. A field
    // that is absent counts as a success and leaves the AudioData default in place.
    return Text(v, "name", field, out.name, error) && Number(v, "volume", field, out.volume, error) &&
           Number(v, "volumeVariant", field, out.volumeVariant, error) && Number(v, "pitch", field, out.pitch, error) &&
           Number(v, "pitchVariant", field, out.pitchVariant, error) && Group(v, field, out.mixerGroup, error) &&
           Flag(v, "loop", field, out.loop, error) && Number(v, "startTime", field, out.startTime, error) &&
           Flag(v, "randomStartPos", field, out.randomStartPos, error) && Pair(v, "delay", field, out.delay, error) &&
           Pair(v, "fade", field, out.fade, error) && Number(v, "spatialBlend", field, out.spatialBlend, error);
  }

 private:
  // Returns false every time, so a check can report and leave in one statement. A bad volume in
  // the third entry reads: field "audioDataList[2].volume" should be a number.
  static bool Fail(std::string& error, const std::string& field, const std::string& what) {
    error = "field \"" + field + "\" " + what;
    return false;
  }
  // Converting a double beyond float's range is undefined, so such numbers are refused.
  static bool FitsFloat(double number) { return std::isfinite(number) && std::fabs(number) <= FLT_MAX; }
  static bool Number(const DataValue& v, const char* key, const std::string& field, float& out, std::string& error) {
    const DataValue* n = v.Find(key);
    if (!n) return true;
    if (!n->IsNumber()) return Fail(error, field + "." + key, "should be a number");
    if (!FitsFloat(n->number)) return Fail(error, field + "." + key, "is out of range");
    out = static_cast<float>(n->number);
    return true;
  }
  static bool Flag(const DataValue& v, const char* key, const std::string& field, bool& out, std::string& error) {
    const DataValue* b = v.Find(key);
    if (!b) return true;
    if (!b->IsBool()) return Fail(error, field + "." + key, "should be true or false");
    out = b->boolean;
    return true;
  }
  static bool Text(const DataValue& v, const char* key, const std::string& field, std::string& out,
                   std::string& error) {
    const DataValue* s = v.Find(key);
    if (!s) return true;
    if (!s->IsString()) return Fail(error, field + "." + key, "should be a string");
    out = s->text;
    return true;
  }
  // Delays and fades are lengths of time: a negative delay would start the sound at once yet
  // schedule its end early, cutting it.
  static bool Pair(const DataValue& v, const char* key, const std::string& field, Vec2& out, std::string& error) {
    const DataValue* p = v.Find(key);
    if (!p) return true;
    // The length is tested before the items are indexed, so a list of one number is refused
    // without reading past its end.
    if (!p->IsArray() || p->items.size() != 2 || !p->items[0].IsNumber() || !p->items[1].IsNumber())
      return Fail(error, field + "." + key, "should be a list of two numbers");
    const double x = p->items[0].number, y = p->items[1].number;
    if (!FitsFloat(x) || !FitsFloat(y)) return Fail(error, field + "." + key, "is out of range");
    if (x < 0 || y < 0) return Fail(error, field + "." + key, "should not be negative");
    out = Vec2(static_cast<float>(x), static_cast<float>(y));
    return true;
  }
  static bool Group(const DataValue& v, const std::string& field, AudioData::MixerGroup& out, std::string& error) {
    const DataValue* g = v.Find("mixerGroup");
    if (!g) return true;
    if (g->IsString()) {
      // The cast relies on the group values running from 0 without gaps, and the accepted
      // spellings are those of MixerGroupName. A value that is not a string skips the loop and
      // gets the same message as an unknown name.
      for (int i = 0; i < AudioMixer::kGroupCount; ++i) {
        const auto group = static_cast<AudioData::MixerGroup>(i);
        if (g->text == AudioData::MixerGroupName(group)) {
          out = group;
          return true;
        }
      }
    }
    return Fail(error, field + ".mixerGroup", "should be one of SoundFX, Music, UI, Env, OverlayMusic");
  }

  // Clips are shared by their normalized path: "Click.wav" and "ui/../Click.wav" lead to the same
  // AudioClip, opened once.
  std::shared_ptr<AudioClip> OpenClip(const std::string& file, const std::string& field, std::string& error) {
    // A clip the build makes is found in the generated assets when it is not beside the category.
    const std::string path = ResolveAssetFile((folder_ / file).lexically_normal()).string();
    if (auto it = clips_.find(path); it != clips_.end()) return it->second;
    std::error_code ec;
    // A folder, or a path whose status cannot be read, also counts as a clip that does not exist;
    // the error code keeps the check from throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
      Fail(error, field, "names a clip that does not exist: \"" + DataKeyText(file) + "\"");
      return nullptr;
    }
    std::string why;
    auto clip = AudioClip::Open(path, why);
    if (!clip) {
      Fail(error, field, "names a clip that cannot be read: " + why);
      return nullptr;
    }
    clips_[path] = clip;
    return clip;
  }

  std::filesystem::path folder_;
  std::map<std::string, std::shared_ptr<AudioClip>>& clips_;
};

}  // namespace

std::shared_ptr<AudioDataCategory> AudioDataCategory::LoadFile(const std::string& path) {
  DataValue root;
  std::string error;
  auto reject = [&](const std::string& what) {
    Log::Error("Sound category " + path + ": " + what);
    return nullptr;
  };
  if (!ReadDataFile(path, root, error)) {
    Log::Error("Sound category " + error);
    return nullptr;
  }
  if (!root.IsObject()) return reject("should hold an object with \"audioDataList\"");
  for (const auto& [key, value] : root.members)
    if (key != "audioDataList") return reject("field \"" + DataKeyText(key) + "\" is not a field of a sound category");
  const DataValue* list = root.Find("audioDataList");
  if (!list) return reject("field \"audioDataList\" is missing");
  if (!list->IsArray()) return reject("field \"audioDataList\" should be a list of sound definitions");

  auto category = std::make_shared<AudioDataCategory>();
  std::map<std::string, std::shared_ptr<AudioClip>> clips;
  DefinitionReader reader(std::filesystem::path(path).parent_path(), clips);
  // Maps each name to the index that used it first, for the message about a repeat.
  std::map<std::string, size_t> names;
  for (size_t i = 0; i < list->items.size(); ++i) {
    const std::string field = "audioDataList[" + std::to_string(i) + "]";
    auto data = std::make_shared<AudioData>();
    if (!reader.Read(list->items[i], field, *data, error)) return reject(error);
    // Derived names are compared too: two entries whose first clips are named "Click 01" and
    // "Click 02" both become "Click" and collide unless one has its own "name". emplace keeps the
    // earlier entry, so the message can point back to it.
    if (data->name.empty()) {
      // Reachable by id only, as in the authoring tool.
    } else if (auto [it, fresh] = names.emplace(data->name, i); !fresh)
      return reject("field \"" + field + ".name\" repeats \"" + DataKeyText(data->name) + "\" of audioDataList[" +
                    std::to_string(it->second) + "]");
    category->audioDataList.push_back(std::move(data));
  }
  // Needed before the category is handed out: until then the dictionary is empty and each id is
  // still 0.
  category->OnListChanged();
  return category;
}

}  // namespace procession
