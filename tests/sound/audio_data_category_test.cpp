/*
 * Checks how AudioDataCategory turns a JSON file and the clips beside it into a list of AudioData,
 * found by position or by name. LoadFile opens the clips without decoding them, and Load decodes
 * them later. The id of a definition is its index in the list, so code that edits the list must
 * call OnListChanged to bring ids and names into line. A bad file yields null and a single error
 * that names the file and the field. The fixture writes its clips and JSON into a scratch folder,
 * and a last test loads the shipped category.
 */
#include "sound/audio_data_category.h"

#include <gtest/gtest.h>

#include "platform/io/assets.h"
#include "platform/io/data_file.h"
#include "support/audio_fixtures.h"

namespace procession {
namespace {

using testing::Pcm16Bytes;
using testing::ScratchDir;
using testing::WavBytes;

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

class AudioDataCategoryTest : public ::testing::Test {
 protected:
  AudioDataCategoryTest() {
    // Small but real sound files, 800 samples at 8000 a second or 0.1 s each, because loading
    // opens the clips and some tests decode them.
    for (const char* clip : {"Hit 01.wav", "Hit 02.wav", "Click.wav"})
      dir.Write(clip, WavBytes(1, 1, 8000, 16, Pcm16Bytes(std::vector<int16_t>(800, 1000))));
  }
  // The JSON goes into the same folder as the clips, so the bare file names in it resolve. The
  // file is overwritten on a second call, and the result is null when the text is refused.
  std::shared_ptr<AudioDataCategory> LoadText(const std::string& json) {
    return AudioDataCategory::LoadFile(dir.Write("category.json", Text(json)));
  }
  Engine engine;
  ScratchDir dir;
};

TEST_F(AudioDataCategoryTest, ReadsEveryFieldAndKeysByName) {
  // The first definition uses values other than the defaults seen in the second, such as a volume
  // of 0.8 against 1 and a spatialBlend of 0 against 1. A field that was skipped in reading would
  // therefore show.
  auto category = LoadText(R"({"audioDataList": [
    {"clips": ["Hit 01.wav", "Hit 02.wav"], "volume": 0.8, "volumeVariant": 0.1, "pitch": 1.5,
     "pitchVariant": 0.2, "mixerGroup": "Music", "loop": true, "startTime": 0.25, "randomStartPos": true,
     "delay": [0.1, 0.3], "fade": [0.5, 1], "spatialBlend": 0},
    {"clips": ["Click.wav"], "name": "Click"}
  ]})");
  ASSERT_TRUE(category);
  ASSERT_EQ(category->audioDataList.size(), 2u);
  const AudioData& hit = *category->audioDataList[0];
  // No name is given in the JSON, so it comes from the clip's file name without its number: "Hit
  // 01.wav" gives "Hit".
  EXPECT_EQ(hit.name, "Hit");
  EXPECT_EQ(hit.id, 0);
  ASSERT_EQ(hit.clips.size(), 2u);
  EXPECT_EQ(hit.clips[1]->Name(), "Hit 02");
  EXPECT_FALSE(hit.clips[0]->IsLoaded()) << "opened, decoded by Load";
  EXPECT_EQ(hit.volume, 0.8f);
  EXPECT_EQ(hit.volumeVariant, 0.1f);
  EXPECT_EQ(hit.pitch, 1.5f);
  EXPECT_EQ(hit.pitchVariant, 0.2f);
  EXPECT_EQ(hit.mixerGroup, AudioData::MixerGroup::Music);
  EXPECT_TRUE(hit.loop);
  EXPECT_EQ(hit.startTime, 0.25f);
  EXPECT_TRUE(hit.randomStartPos);
  EXPECT_EQ(hit.delay, Vec2(0.1f, 0.3f));
  EXPECT_EQ(hit.fade, Vec2(0.5f, 1.f));
  EXPECT_EQ(hit.spatialBlend, 0.f);
  const AudioData& click = *category->audioDataList[1];
  EXPECT_EQ(click.id, 1);
  EXPECT_EQ(click.volume, 1.f) << "absent fields keep their defaults";
  EXPECT_EQ(click.mixerGroup, AudioData::MixerGroup::SoundFX);
  EXPECT_EQ(click.spatialBlend, 1.f);
  EXPECT_EQ(category->ByName("Hit"), category->audioDataList[0]);
  EXPECT_EQ(category->ByName("Click"), category->audioDataList[1]);
  EXPECT_EQ(category->ById(1), category->audioDataList[1]);
}

TEST_F(AudioDataCategoryTest, LookupsOutsideTheListOrKeysGiveNone) {
  auto category = LoadText(R"({"audioDataList": [{"clips": ["Click.wav"], "name": "Click"}]})");
  ASSERT_TRUE(category);
  // The list has one entry, so 0 is the only valid id; -1 and 1 are the nearest values on either
  // side. Names are matched with their case, so "click" does not find "Click".
  EXPECT_EQ(category->ById(-1), nullptr);
  EXPECT_EQ(category->ById(1), nullptr);
  EXPECT_EQ(category->ByName("Missing"), nullptr);
  EXPECT_EQ(category->ByName("click"), nullptr);
}

TEST_F(AudioDataCategoryTest, SharedClipFileIsOneClip) {
  auto category = LoadText(R"({"audioDataList": [{"clips": ["Click.wav"], "name": "A"},
                                                 {"clips": ["./Click.wav"], "name": "B"}]})");
  ASSERT_TRUE(category);
  // This compares pointers, not contents. The two spellings of the path must lead to one shared
  // clip, so that it is held and decoded once.
  EXPECT_EQ(category->audioDataList[0]->clips[0], category->audioDataList[1]->clips[0]);
}

TEST_F(AudioDataCategoryTest, LoadDecodesEveryClipAndIsHarmlessTwice) {
  auto category = LoadText(R"({"audioDataList": [{"clips": ["Hit 01.wav", "Hit 02.wav"]},
                                                 {"clips": ["Click.wav"], "name": "Click"}]})");
  ASSERT_TRUE(category);
  category->Load();
  category->Load();
  for (auto& data : category->audioDataList)
    for (auto& clip : data->clips) EXPECT_TRUE(clip->IsLoaded()) << clip->Name();
}

TEST_F(AudioDataCategoryTest, OnListChangedRekeysAndRenumbers) {
  AudioDataCategory category;
  for (const char* name : {"b", "a", ""}) {
    auto d = std::make_shared<AudioData>();
    d->name = name;
    // A wrong id on purpose, so that the numbers found later can only come from OnListChanged.
    d->id = 99;
    category.audioDataList.push_back(d);
  }
  category.OnListChanged();
  EXPECT_EQ(category.audioDataList[1]->id, 1);
  EXPECT_EQ(category.audioDataList[2]->id, 2);
  EXPECT_EQ(category.ByName("a"), category.audioDataList[1]);
  EXPECT_EQ(category.audioDataDictionary.size(), 2u) << "a definition without a name is reached by id only";
  // Swapping the entries does not change their ids by itself. After the call "a" has moved from 1
  // to 0, and the name lookup agrees with the new order.
  std::swap(category.audioDataList[0], category.audioDataList[1]);
  category.OnListChanged();
  EXPECT_EQ(category.ByName("a")->id, 0);
}

// The brackets are balanced, so the text is valid JSON and only its depth is at fault. 30000
// levels could exhaust the stack of a recursive reader that had no limit. It is a global because
// the parameter below keeps a bare pointer into it.
const std::string kDeepCategory = "{\"audioDataList\": " + std::string(30000, '[') + std::string(30000, ']') + "}";

// The label becomes part of the test's name, for which gtest accepts letters and digits but no
// spaces.
struct BadCategory {
  const char* label;
  const char* json;
  const char* fragment;  // the field and what is wrong
};

class AudioDataCategoryRejects : public AudioDataCategoryTest, public ::testing::WithParamInterface<BadCategory> {};

TEST_P(AudioDataCategoryRejects, WithOneErrorNamingTheFileAndTheField) {
  LogCapture log;
  EXPECT_EQ(LoadText(GetParam().json), nullptr);
  // Exactly one line is wanted, so a fault must not be reported again by the code further up. It
  // is an assertion because the next line reads the first entry.
  ASSERT_EQ(log.Lines().size(), 1u);
  const std::string& line = log.Lines()[0].text;
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
  EXPECT_NE(line.find(dir.File("category.json")), std::string::npos) << line;
  EXPECT_NE(line.find(GetParam().fragment), std::string::npos) << line;
}

// Each case has one fault, and the index in the message must point to the entry that has it, as
// with audioDataList[1] for a missing clip in the second one. The number cases hit two limits:
// 1e39 and 1e300 fit a double but not a float and are refused for their field, while 1e400 does
// not even fit a double and gets a different message. For "unreadableClip" the category file names
// itself, a file that exists but holds no sound.
INSTANTIATE_TEST_SUITE_P(
    Files, AudioDataCategoryRejects,
    ::testing::Values(
        BadCategory{"missingClip", R"({"audioDataList": [{"clips": ["Click.wav"]}, {"clips": ["Nope 01.wav"]}]})",
                    "\"audioDataList[1].clips[0]\" names a clip that does not exist: \"Nope 01.wav\""},
        BadCategory{"unreadableClip", R"({"audioDataList": [{"clips": ["category.json"]}]})",
                    "\"audioDataList[0].clips[0]\" names a clip that cannot be read"},
        BadCategory{"repeatedName", R"({"audioDataList": [{"clips": ["Hit 01.wav"]}, {"clips": ["Hit 02.wav"]}]})",
                    "\"audioDataList[1].name\" repeats \"Hit\" of audioDataList[0]"},
        BadCategory{"volumeText", R"({"audioDataList": [{"clips": ["Click.wav"], "volume": "loud"}]})",
                    "\"audioDataList[0].volume\" should be a number"},
        BadCategory{"loopNumber", R"({"audioDataList": [{"clips": ["Click.wav"], "loop": 1}]})",
                    "\"audioDataList[0].loop\" should be true or false"},
        BadCategory{"delayShort", R"({"audioDataList": [{"clips": ["Click.wav"], "delay": [0.1]}]})",
                    "\"audioDataList[0].delay\" should be a list of two numbers"},
        BadCategory{"volumeHuge", R"({"audioDataList": [{"clips": ["Click.wav"], "volume": 1e39}]})",
                    "\"audioDataList[0].volume\" is out of range"},
        BadCategory{"delayNegative", R"({"audioDataList": [{"clips": ["Click.wav"], "delay": [-0.1, 0.1]}]})",
                    "\"audioDataList[0].delay\" should not be negative"},
        BadCategory{"fadeHuge", R"({"audioDataList": [{"clips": ["Click.wav"], "fade": [0, 1e300]}]})",
                    "\"audioDataList[0].fade\" is out of range"},
        BadCategory{"group", R"({"audioDataList": [{"clips": ["Click.wav"], "mixerGroup": "Master"}]})",
                    "\"audioDataList[0].mixerGroup\" should be one of"},
        BadCategory{"nameNumber", R"({"audioDataList": [{"clips": ["Click.wav"], "name": 3}]})",
                    "\"audioDataList[0].name\" should be a string"},
        BadCategory{"noClips", R"({"audioDataList": [{"name": "x"}]})", "\"audioDataList[0].clips\" is missing"},
        BadCategory{"emptyClips", R"({"audioDataList": [{"clips": []}]})", "\"audioDataList[0].clips\" is empty"},
        BadCategory{"clipNumber", R"({"audioDataList": [{"clips": [7]}]})",
                    "\"audioDataList[0].clips[0]\" should be a clip file name"},
        BadCategory{"unknownField", R"({"audioDataList": [{"clips": ["Click.wav"], "volme": 1}]})",
                    "\"audioDataList[0].volme\" is not a field"},
        BadCategory{"listObject", R"({"audioDataList": {}})", "\"audioDataList\" should be a list"},
        BadCategory{"noList", R"({})", "\"audioDataList\" is missing"},
        BadCategory{"notJson", R"({"audioDataList": [)", "not valid JSON"},
        BadCategory{"hugeNumber", R"({"audioDataList": [{"clips": ["Click.wav"], "startTime": 1e400}]})",
                    "field \"audioDataList[0].startTime\" holds a number beyond the range"},
        BadCategory{"deepNesting", kDeepCategory.c_str(), "nested deeper than 64 levels"}),
    [](const auto& param) { return std::string(param.param.label); });

// Guards the asset itself: a clip that is renamed, missing or damaged fails here. Errors are
// counted after Load, so trouble in decoding is caught as well as trouble in reading the list.
TEST(AudioDataCategoryAsset, ShippedCategoryLoadsAndDecodes) {
  Engine engine;
  LogCapture log;
  auto category = AudioDataCategory::LoadFile(AssetPath("sounds/sound_category.json").string());
  ASSERT_TRUE(category);
  category->Load();
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  for (auto& data : category->audioDataList) {
    ASSERT_FALSE(data->clips.empty());
    for (auto& clip : data->clips) EXPECT_TRUE(clip->IsLoaded()) << data->name;
  }
}

}  // namespace
}  // namespace procession
