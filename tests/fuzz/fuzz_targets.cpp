/*
 * Feeds arbitrary bytes to the loaders and aborts the process as soon as one breaks a rule it is
 * held to. Loaders that take a path get the input through WriteInput, as a file in one scratch
 * folder; the others read it from memory. Around many of the calls a LogCapture counts lines, so
 * that a refusal is known to be reported once. What loads is then put to use: written back, mixed,
 * played or charted. The scratch files have fixed names and later calls overwrite them, so calls
 * within one process must run one after another.
 */
#include "fuzz/fuzz_targets.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "dance/level_loader.h"
#include "dance/marker_spacing.h"
#include "dance/replay.h"
#include "platform/audio/audio.h"
#include "platform/audio/internal/audio_core.h"
#include "platform/core/engine.h"
#include "platform/io/assets.h"
#include "platform/io/data_file.h"
#include "platform/io/localisation.h"
#include "platform/io/settings.h"
#include "platform/motion/animation.h"
#include "sound/audio_data_category.h"
#include "tools/import/song_analysis.h"
#include "tools/import/song_chart.h"

namespace procession::fuzz {

namespace fs = std::filesystem;

namespace {

// Aborts instead of throwing, so a loader that catches exceptions cannot swallow the failure and a
// fuzzer or test run records it as a crash. Unlike assert, it also works in builds with NDEBUG.
void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
  std::abort();
}

// A folder of this process's own for files the loaders read by path, made once and reused.
const fs::path& Scratch() {
  // The process id in the folder name keeps fuzzers running side by side from overwriting each
  // other's inputs.
  static const fs::path folder = [] {
    fs::path dir = fs::temp_directory_path() / ("procession-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
  }();
  return folder;
}

// Replaces the named scratch file with the input and returns its path. The stream is a temporary,
// so it is flushed and closed before the return and the loader sees the whole file. A size of zero
// leaves an empty file.
fs::path WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  const fs::path file = Scratch() / name;
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return file;
}

size_t ErrorsAndWarnings(const LogCapture& log) { return log.Count(LogLevel::Error) + log.Count(LogLevel::Warning); }

}  // namespace

void DataFile(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DataValue value;
  std::string error;
  if (!ParseDataText(text, "fuzz.json", value, error)) {
    Require(!error.empty() && error.find('\n') == std::string::npos, "one error line");
    return;
  }
  // What was read writes back as text that reads again to the same text.
  const std::string written = FormatDataText(value);
  // The two written texts are compared with each other and not with the input, whose spacing may
  // differ from what FormatDataText writes.
  DataValue again;
  Require(ParseDataText(written, "again", again, error), "written text parses");
  Require(FormatDataText(again) == written, "written text is stable");
}

void Settings(const uint8_t* data, size_t size) {
  const fs::path file = WriteInput("settings.json", data, size);
  // Files with this prefix left by earlier inputs are removed first, so they do not pile up in a
  // folder that lives through the whole run.
  for (const fs::path& old : fs::directory_iterator(Scratch()))
    if (old.filename().string().rfind("settings.json.bad-", 0) == 0) fs::remove(old);
  LogCapture log;
  SettingsStore store(file);
  // Counted straight after construction, so only lines from opening the file matter; whatever the
  // reads below log is not held against it.
  Require(ErrorsAndWarnings(log) <= 1, "at most one line for a bad file");
  for (const char* key : {"level", "AudioBufferFrames", "AudioSampleRate"}) (void)store.GetInt(key, 7);
  (void)store.SetInt("level", 3);
  // The fallback is 0, so a value that was lost shows up as 0 instead of passing as 3.
  Require(store.GetInt("level", 0) == 3, "a set value reads back");
}

void Localisation(const uint8_t* data, size_t size) {
  // The namespace is spelled out because the function's own name hides the class here; AudioClip
  // below needs the same.
  procession::Localisation loc;
  LogCapture log;
  const bool loaded = loc.LoadText("en", std::string_view(reinterpret_cast<const char*>(data), size), "en.json");
  Require(loaded ? log.Count(LogLevel::Error) == 0 : log.Count(LogLevel::Error) == 1, "one line per refusal");
}

void SoundCategory(const uint8_t* data, size_t size) {
  // Writes a valid clip once beside category.json, so that an input can refer to a sound that
  // exists. The four 16-bit samples take 8 bytes, and the RIFF size is 36 + 8 = 44, the 52-byte
  // file less its first 8 bytes.
  static const bool clip = [] {
    const int16_t samples[4] = {0, 1000, -1000, 0};
    const uint32_t rate = 8000, bytes = sizeof samples;
    std::ofstream out(Scratch() / "Click.wav", std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(rate);
    u32(rate * 2), u16(2), u16(16), out.write("data", 4), u32(bytes);
    out.write(reinterpret_cast<const char*>(samples), bytes);
    return true;
  }();
  (void)clip;
  const fs::path file = WriteInput("category.json", data, size);
  LogCapture log;
  auto category = AudioDataCategory::LoadFile(file.string());
  Require(category ? log.Count(LogLevel::Error) == 0 : log.Count(LogLevel::Error) == 1, "one line per refusal");
  // Runs after the count above, so errors met while loading the sounds do not count against the
  // category file itself.
  if (category) category->Load();
}

void AudioClip(const uint8_t* data, size_t size) {
  // The name has no extension, so the path gives no hint of the format and the bytes have to.
  const fs::path file = WriteInput("clip", data, size);
  LogCapture log;
  auto clip = procession::AudioClip::Load(file.string());
  Require(clip ? log.Count(LogLevel::Error) == 0 : log.Count(LogLevel::Error) == 1, "one line per refusal");
  if (!clip) return;
  const float* samples = clip->Data();
  // SampleCount is per channel, so the number of floats is that count times the channels.
  for (int64_t i = 0; i < clip->SampleCount() * clip->Channels(); ++i)
    Require(std::isfinite(samples[i]), "decoded samples are finite");
  // Whatever the clip holds, the device is handed numbers of at most full scale, straight and
  // resampled (interpolation between two huge samples of opposite sign overflows a float).
  for (const float pitch : {1.f, 0.73f}) {
    // A new core for each pitch keeps the first pass from leaving any state to the second. Volume
    // 1 means that the limit has to be kept by the mixer and not by a lower gain.
    detail::AudioCore core(48000, 1);
    const int voice = core.AcquireVoice();
    core.SetPitch(voice, pitch);
    core.SetVolume(voice, 1);
    core.Play(voice, core.NextGeneration(voice), clip, 0, 0, false);
    std::vector<float> out(2 * 512);
    // Four buffers of 512 stereo frames cover the first 2048 output frames, so a longer clip is
    // heard only in part.
    for (int buffer = 0; buffer < 4; ++buffer) {
      core.Mix(out.data(), 512);
      for (const float s : out) Require(std::isfinite(s) && std::fabs(s) <= 1, "the mix stays finite and in range");
    }
  }
}

void LevelFiles(const uint8_t* data, size_t size) {
  // The selector byte has to exist before data[0] is read. An input of one byte is allowed and
  // gives an empty file.
  if (size == 0) return;
  const fs::path file = WriteInput("level.json", data + 1, size - 1);
  LogCapture log;
  LevelLoader loader;
  // A first byte of 7 gives 7 % 3 = 1, the beat sheet loader. The results are dropped and the log
  // is not counted, so this entry catches crashes and whatever a sanitizer traps.
  switch (data[0] % 3) {
    case 0: (void)loader.LoadLevel(file.string(), LevelLoader::LevelChecks{}); break;
    case 1: (void)loader.LoadBeatSheet(file.string()); break;
    default: (void)loader.LoadGradeTable(file.string()); break;
  }
}

void AnimationFiles(const uint8_t* data, size_t size) {
  if (size == 0) return;
  // The shipped files are copied once under their own names, which no input overwrites, and serve
  // below as clean originals. A failed copy throws.
  static const bool shipped = [] {
    for (const char* name : {"bearer_skeleton.json", "bearer_clips.json", "bearer.machine.json"})
      fs::copy_file(AssetPath(std::string("animation/") + name), Scratch() / name,
                    fs::copy_options::overwrite_existing);
    return true;
  }();
  (void)shipped;
  // The input takes the place of one of the three files the machine reads.
  const char* names[3] = {"skeleton.json", "clips.json", "machine.json"};
  const int which = data[0] % 3;
  // The two other files are put back on each call, because an earlier input may have replaced
  // them. A first byte of 4 picks index 1, so the skeleton is restored and clips.json becomes the
  // input. Index 2 has no source here, as the machine is written just below.
  for (int i = 0; i < 3; ++i) {
    if (i == which) continue;
    const char* shippedName = i == 0 ? "bearer_skeleton.json" : i == 1 ? "bearer_clips.json" : nullptr;
    if (shippedName) fs::copy_file(Scratch() / shippedName, Scratch() / names[i], fs::copy_options::overwrite_existing);
  }
  // When the input is a skeleton or clip file, this small fixed machine refers to both by their
  // scratch names, so loading it reads the input. When the input is the machine, it must not be
  // overwritten here.
  if (which != 2) {
    std::ofstream(Scratch() / "machine.json", std::ios::trunc)
        << R"({"name": "fuzzed", "skeleton": "skeleton.json", "clips": ["clips.json"],
               "parameters": {"triggers": ["Dance_0", "Dance_1"], "floats": {"CycleOffset": 0}, "bools": {"B": false}},
               "layers": [{"name": "Base", "weight": 1, "default": "Dance_0", "enterByTrigger": 0.3,
                           "states": [{"name": "Dance_0", "clip": "dance0", "cycleOffset": "CycleOffset"},
                                      {"name": "Dance_1", "clip": "dance3"}]}]})";
  }
  WriteInput(names[which], data + 1, size - 1);
  std::shared_ptr<const AnimationStateMachine> machine;
  std::string error;
  if (!LoadAnimationStateMachine((Scratch() / "machine.json").string(), machine, error)) {
    Require(!error.empty() && error.find('\n') == std::string::npos, "one error line");
    return;
  }
  // Played with what the input says: every parameter set from its bytes, a few steps each.
  Engine engine;
  engine.MakeCurrent();
  SceneObject& root = engine.CreateObject("character");
  auto& controller = root.AddComponent<AnimationController>();
  controller.SetStateMachine(machine);
  // Byte 0 has already picked the file, so steps start at byte 1 and end before byte 64, at most
  // 63 of them. The same bytes that form the file also steer the playing. A machine without
  // parameters takes no step, which also keeps the modulo below from dividing by zero.
  for (size_t i = 1; i < std::min<size_t>(size, 64) && !machine->parameters.empty(); ++i) {
    // With 4 parameters, a byte of 130 picks index 2, and if that is a float sets it to (130 -
    // 128) / 16 = 0.125. The speed becomes 130 % 7 - 2 = 2 and the time step 0. Overall, floats
    // run from -8 to 7.9375, speeds from -2 to 4, so backwards too, and steps from 0 to 0.2.
    const auto& p = machine->parameters[data[i] % machine->parameters.size()];
    switch (p.kind) {
      case AnimationStateMachine::ParameterKind::Trigger: controller.SetTrigger(p.name); break;
      case AnimationStateMachine::ParameterKind::Bool: controller.SetBool(p.name, data[i] & 1); break;
      case AnimationStateMachine::ParameterKind::Float: controller.SetFloat(p.name, (data[i] - 128) / 16.0f); break;
    }
    controller.SetSpeed((data[i] % 7) - 2.0f);
    controller.Evaluate(0.05f * (data[i] % 5));
    for (float v : controller.CurrentPose().values) Require(std::isfinite(v), "a pose of finite values");
  }
}

namespace {

// Either refuses the bytes with a one-line error or reads them and checks the round trip.
void ReadReplayOnce(const std::string& bytes) {
  Replay replay;
  std::string error;
  if (!ReadReplay(bytes, "fuzz.replay", replay, error)) {
    Require(!error.empty() && error.find('\n') == std::string::npos, "one error line");
    return;
  }
  // Equality with the input is stricter than a stable rewrite: the reader has to refuse any bytes
  // that the writer would not have produced, such as data it would otherwise skip.
  Require(WriteReplay(replay) == bytes, "a replay read writes back to the same bytes");
  (void)FirstReplayDifference(replay, replay.result);
}

// The file's CRC-32 (the zlib polynomial) over every byte before its last four.
void SealReplay(std::string& bytes) {
  // Needs at least four bytes, which the caller's length check provides. The loop adds 4 to i
  // instead of subtracting it from the size, which would wrap for a shorter string.
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i + 4 < bytes.size(); ++i) {
    crc ^= static_cast<uint8_t>(bytes[i]);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
  }
  crc ^= 0xffffffffu;
  // Stored low byte first: 0x12345678 becomes 78 56 34 12.
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xff);
}

}  // namespace

// The first pass takes the bytes as they are, which for most mutations exercises the checksum
// refusal. The second seals them, so the reader goes on to parse the fields.
void ReplayFile(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  ReadReplayOnce(bytes);
  // Again with the checksum made right, so that mutations reach the fields behind it.
  if (bytes.size() < 14) return;
  SealReplay(bytes);
  ReadReplayOnce(bytes);
}

void SongImport(const uint8_t* data, size_t size) {
  const fs::path file = WriteInput("song", data, size);
  // Any length is let through to the analysis, up to what keeps one input quick.
  SongLimits limits;
  limits.minSeconds = 0;
  limits.maxSeconds = 30;
  SongAnalysis analysis;
  std::string error;
  if (!AnalyseSong(file.string(), limits, analysis, error)) {
    Require(!error.empty() && error.find('\n') == std::string::npos, "one line per refusal");
    return;
  }
  Require(std::isfinite(analysis.beatPeriod) && analysis.beatPeriod > 0, "a grid for every analysed song");
  // A phase equal to the period would be the next beat, so the range leaves out its upper end.
  Require(analysis.beatPhase >= 0 && analysis.beatPhase < analysis.beatPeriod, "the phase inside one beat");
  for (ChartDifficulty d : {ChartDifficulty::Easy, ChartDifficulty::Normal, ChartDifficulty::Hard}) {
    const SongChart chart = ChartSong(analysis, ChartOptions{.difficulty = d, .title = "fuzz", .music = "fuzz.ogg"});
    // The two lists run in parallel: entry i of both describes the same marker. Times are narrowed
    // to float first, so spacing is judged on the rounded values.
    std::vector<float> times;
    std::vector<DanceSheetData::PosType> sides;
    for (const ScoreMarker& m : chart.markers) {
      times.push_back(static_cast<float>(m.time));
      sides.push_back(m.pos);
    }
    Require(MarkerSpacing::Problems(times, sides, "fuzz").empty(), "charts keep the marker spacing");
  }
}

// These names are also the folder names under regressions/, so a new entry needs a line here
// before its kept inputs can be fed. An unknown name gives null, which the regression test
// reports.
Entry EntryNamed(const std::string& target) {
  if (target == "song_import") return &SongImport;
  if (target == "data_file") return &DataFile;
  if (target == "settings") return &Settings;
  if (target == "localisation") return &Localisation;
  if (target == "sound_category") return &SoundCategory;
  if (target == "audio_clip") return &AudioClip;
  if (target == "level_files") return &LevelFiles;
  if (target == "animation_files") return &AnimationFiles;
  if (target == "replay") return &ReplayFile;
  return nullptr;
}

}  // namespace procession::fuzz
