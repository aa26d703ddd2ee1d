#pragma once
// The sound category: every sound definition in authored order, found by name or by index.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sound/audio_data.h"

namespace procession {

class AudioDataCategory {
 public:
  std::vector<std::shared_ptr<AudioData>> audioDataList;
  std::unordered_map<std::string, std::shared_ptr<AudioData>> audioDataDictionary;

  // The definition keyed by `name`, or nullptr.
  std::shared_ptr<AudioData> ByName(std::string_view name) const;
  // The definition at `id` in the list, or nullptr when `id` is negative or past the end.
  std::shared_ptr<AudioData> ById(int id) const;
  // Loads the samples of every clip of every definition, in list and clip order; harmless twice.
  void Load();

  // Authoring step after the list changes: keys each definition by its name and sets its id to its
  // index. Definitions without a name are left out of the dictionary.
  void OnListChanged();

  // Reads a category file (JSON). Clip files are named relative to the file's folder and opened
  // (not yet decoded). A missing clip, a repeated name, an unknown field, a field of the wrong type,
  // a number beyond a float's range or a negative delay or fade rejects the whole file with one
  // error naming the file and the field; nullptr then.
  //   {"audioDataList": [{"clips": ["Click 01.wav"], "volume": 0.8, "mixerGroup": "UI",
  //                       "delay": [0, 0.1], "fade": [0, 0], ...}, ...]}
  // Fields and defaults are those of AudioData; "name" defaults to the one OnClipsChanged derives.
  static std::shared_ptr<AudioDataCategory> LoadFile(const std::string& path);
};

}  // namespace procession
