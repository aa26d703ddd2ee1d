/*
 * Plays a scene for a fixed number of steps without a window and turns the outcome into an exit
 * status. The arguments become a HeadlessOptions, impossible combinations are refused, and the run
 * then goes one of four ways: a replay checked against its stored result, an offset calibration, a
 * run that writes pictures, or a plain run, the last two optionally with autoplay. Settings, the
 * replay recorder and the offered song are reached through process-wide state, so small guard
 * objects set what a run needs and put it back. Settings, clocks, random state and the audio
 * output are in place before a scene loads, because loading may already use them. A run that stops
 * early abandons its sound recording.
 */
#include "app/headless_runner.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>

#include "app/player_settings.h"
#include "app/replay_store.h"
#include "app/scenes.h"
#include "app/scenes/calibration_autoplay.h"
#include "app/scenes/dance_autoplay.h"
#include "app/scenes/main_scene/main_scene.h"
#include "app/scenes/replay_player.h"
#include "app/scenes/replay_recorder.h"
#include "app/scenes/scene_elements.h"
#include "app/timing_report.h"
#include "dance/game_manager.h"
#include "dance/offset_calibration.h"
#include "platform/audio/audio.h"
#include "platform/canvas/cross_fade_drawer.h"
#include "platform/canvas/renderer.h"
#include "platform/core/engine.h"
#include "platform/io/output_file.h"
#include "platform/io/settings.h"

namespace procession {
namespace {

// The ranges named here are written out again in the checks of ParseHeadlessArgs, such as 16 to
// 8192 for --device-buffer, so a changed limit has to change in both places.
const char* kUsage =
    "Usage: procession-headless --scene NAME [options]\n"
    "Loads a scene and steps it without a window; the log goes to standard error.\n"
    "\n"
    "  --scene NAME        scene to load (see --list-scenes)\n"
    "  --seconds S         real seconds to run (default 10)\n"
    "  --step S            length of one frame step in seconds, at most the run's\n"
    "                      (default 1/1024)\n"
    "  --seed N            seed of the random generator (default 1)\n"
    "  --time-scale X      game time per real second, from 0 to 100 (default 1)\n"
    "  --settings FILE     settings file to read and write; without it (or the variable\n"
    "                      PROCESSION_SETTINGS) the run keeps its settings in memory,\n"
    "                      starting from the defaults, and the player's file is not touched\n"
    "  --assets DIR        folder of the authored data (default: found automatically)\n"
    "  --language CODE     the language of the game's text (en, ar, he; default en)\n"
    "  --judging MODE      classic (hits of counted beats, the default) or precise\n"
    "                      (accuracy weighted by grade; a press on no marker is a miss);\n"
    "                      default: the settings file's Judging\n"
    "  --png DIR           write pictures of the scene as PNG files into DIR (created when\n"
    "                      missing): frame_0000.png, frame_0001.png, ... in order, the last one\n"
    "                      showing the end of the run\n"
    "  --every S           real seconds between pictures (default 0.5; needs --png)\n"
    "  --png-size WxH      picture size in pixels (default 540x960; needs --png)\n"
    "  --wav FILE          write everything the game plays to FILE (16-bit stereo WAV; a\n"
    "                      file on disk, not a pipe)\n"
    "  --autoplay[=A]      play the scene's dance run by itself with accuracy A from 0 to 1\n"
    "                      (default 1: every press at the centre of its window; lower values\n"
    "                      press with a seeded timing error), run it to its result page\n"
    "                      (unless --seconds says otherwise) and print the result texts;\n"
    "                      \"--autoplay A\" works too; on \"SC Main\" it presses Play and a\n"
    "                      level entry first, as a player would; \"--autoplay mash\"\n"
    "                      presses LEFT and RIGHT every 100 ms without looking and taps\n"
    "                      on the beat\n"
    "  --level N           the level entry --autoplay plays on \"SC Main\", from 1 (default 1)\n"
    "  --device-buffer N   pretend to play through a sound device pulling buffers of N\n"
    "                      frames, from 16 to 8192 (default: the AudioBufferFrames setting)\n"
    "  --device-latency MS the pretended device's own latency beyond its two buffers, in\n"
    "                      milliseconds from 0 to 1000 (default 0)\n"
    "  --device-clock-error PPM\n"
    "                      the pretended device's clock runs PPM parts per million fast of\n"
    "                      the frame clock (negative: slow), from -10000 to 10000 (default 0)\n"
    "  --device-stall S@AT the pretended device pulls nothing for S seconds from AT seconds\n"
    "                      of the run (what it holds plays out, then silence)\n"
    "  --calibrate STEP    run the offset calibration's STEP (audio or visual) by itself:\n"
    "                      tap on every beat, print \"audio offset: N ms\" (or visual) and\n"
    "                      save it in the settings file\n"
    "  --autoplay-offset MS\n"
    "                      how late (negative: early) the calibration's taps come after each\n"
    "                      beat, from -300 to 300, with a seeded jitter of 15 ms and a few\n"
    "                      taps far off (default 0; needs --calibrate)\n"
    "  --timing-report     after an --autoplay run, print the largest difference in ms\n"
    "                      between a marker drawn at its button's centre and its note heard,\n"
    "                      and between a judged press and its note heard\n"
    "  --record-replay FILE  write the replay of the run --autoplay plays on \"SC Main\"\n"
    "  --replay FILE       play the replay FILE on \"SC Main\", print its result texts and\n"
    "                      check them and every judged press against those it holds: exit\n"
    "                      status 1 and one line naming the first difference when they differ\n"
    "  --song FILE         offer the imported song's level FILE (procession-author import) on\n"
    "                      \"SC Main\" in place of the game's levels\n"
    "  --list-scenes       print the registered scenes and exit\n"
    "  --help              print this text and exit\n"
    "  --version           print the version and exit\n"
    "\n"
    "Options that take a value also take it as --option=VALUE. Exit status: 0 when the run\n"
    "ends, 1 when a picture, the recording or the replay cannot be written or a replay plays\n"
    "to another result, 2 on bad input (a replay that cannot be played among it).\n";

// Without a file named for it, a run keeps its settings in a store of its own in memory, from the
// defaults: an autoplay must not unlock levels in the player's game, and a run must not depend on
// the player's choices. Current for the guard's lifetime.
class RunSettings {
 public:
  // A settings file named by --settings or by a non-empty PROCESSION_SETTINGS leaves the current
  // store alone. A variable that is set but empty counts as not set, so such a run still goes to
  // memory.
  explicit RunSettings(const CommonOptions& options) {
    const char* named = std::getenv("PROCESSION_SETTINGS");
    inMemory_ = options.settingsFile.empty() && (named == nullptr || *named == '\0');
    if (inMemory_) Settings::SetCurrent(&memory_);
  }
  // Undoes the choice only if the constructor made it. The body runs before memory_ is destroyed,
  // so the current store does not point at a dead object.
  ~RunSettings() {
    if (inMemory_) Settings::SetCurrent(nullptr);
  }
  // A copy would hold a memory_ of its own while the first one's stays current, and whichever
  // guard died first would end the choice for both.
  RunSettings(const RunSettings&) = delete;
  RunSettings& operator=(const RunSettings&) = delete;

 private:
  SettingsStore memory_{""};
  bool inMemory_ = false;
};

// Makes the picture folder and checks that a file can be created in it.
bool PreparePictureFolder(const std::filesystem::path& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The state of the folder decides, not ec: a folder that was there already is as good as a new
  // one, and ec only adds the reason to the message.
  if (!std::filesystem::is_directory(dir)) {
    error = "--png cannot use '" + dir.string() + "' as a folder" + (ec ? ": " + ec.message() : std::string());
    return false;
  }
  const std::filesystem::path probe = dir / ".procession-write-check";
  // The x in the mode makes fopen fail when the name exists, so the check cannot empty a file that
  // is already there. That failure is the EEXIST case below.
  std::FILE* f = std::fopen(probe.c_str(), "wbx");
  if (!f) {
    if (errno == EEXIST) return true;  // someone's file of that name: leave it
    error = "--png cannot write into '" + dir.string() + "': " + std::strerror(errno);
    return false;
  }
  std::fclose(f);
  // Passing ec keeps a failed removal from throwing. It is ignored, since the folder has already
  // shown that it takes new files.
  std::filesystem::remove(probe, ec);
  return true;
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Zeros in front make the names sort in the order of the pictures: index 7 with 4 digits gives
// frame_0007.png. An index with more digits than asked for is written whole, not cut.
std::string FrameName(uint64_t index, int digits) {
  std::string number = std::to_string(index);
  if (static_cast<int>(number.size()) < digits) number.insert(0, digits - number.size(), '0');
  return "frame_" + number + ".png";
}

}  // namespace

// Works in two stages. readOwn takes the options one at a time and checks each value by itself;
// rules between options wait until all are read, so their order on the command line does not
// matter. When several rules are broken, the first one tested below gives the message.
std::optional<HeadlessOptions> ParseHeadlessArgs(const std::vector<std::string>& args, std::string& error) {
  HeadlessOptions o;
  std::string pictureOption;  // the first option that needs --png
  // Kept apart from o.level because an explicit --level 1 gives the same number as the default,
  // yet still has to be refused without --autoplay.
  bool levelGiven = false;
  std::string notWithReplay;  // the first option given that a replay decides for itself
  // Answers Unknown for a name it does not have, Bad with err filled in for a value it refuses,
  // and Taken otherwise. It captures by reference, so the three notes above are filled in as a
  // side effect of reading.
  auto readOwn = [&](ArgReader& r, std::string& err) {
    const std::string& a = r.Name();
    std::string v;
    auto bad = [] { return OptionRead::Bad; };
    // Noted here but judged after parsing, since --replay may come later on the line. With "--seed
    // 3 --step 0.01 --replay F" the message names --seed.
    for (const char* own :
         {"--autoplay", "--level", "--seconds", "--step", "--time-scale", "--seed", "--record-replay"})
      if (a == own && notWithReplay.empty()) notWithReplay = a;
    if (a == "--replay" || a == "--record-replay") {
      if (!r.NonEmptyValue(a == "--replay" ? o.replay : o.recordReplay, "a file path", err)) return bad();
    } else if (a == "--autoplay") {
      // Both fields are set afresh, so the last --autoplay wins: "mash" followed by 0.5 leaves
      // mash off. Mash keeps the 1 set here, because the later checks ask whether autoplay holds a
      // value at all, and an accuracy of 0 is such a value too.
      o.autoplay = 1.0f;
      o.mash = false;
      if (r.OptionalValue(v)) {
        double accuracy;
        if (v == "mash") {
          o.mash = true;
        } else if (!ParseDoubleIn(a, v, 0, 1, "an accuracy from 0 to 1 or 'mash'", accuracy, err)) {
          return bad();
        } else {
          o.autoplay = static_cast<float>(accuracy);
        }
      }
    } else if (a == "--level") {
      if (!r.Value(v, err)) return bad();
      const char* end = v.data() + v.size();
      // The whole text has to be a number: "3x" is refused because ptr stops at the x, and a
      // number too large for the type sets ec. "-2" is read but fails the test against 1.
      auto [ptr, ec] = std::from_chars(v.data(), end, o.level);
      if (ec != std::errc() || ptr != end || o.level < 1) {
        err = "--level takes a whole number from 1, not '" + v + "'";
        return bad();
      }
      levelGiven = true;
    } else if (a == "--device-buffer") {
      if (!r.Value(v, err)) return bad();
      double frames;
      if (!ParseDoubleIn(a, v, 16, 8192, "a whole number of frames from 16 to 8192", frames, err)) return bad();
      // The value was read as a double, so a fraction inside the range gets this far: 512.5 is
      // refused here and would otherwise be cut to 512 by the cast.
      if (frames != std::floor(frames)) {
        err = "--device-buffer takes a whole number of frames from 16 to 8192, not '" + v + "'";
        return bad();
      }
      o.device.callbackFrames = static_cast<int>(frames);
      o.deviceGiven = true;
    } else if (a == "--device-latency") {
      if (!r.Value(v, err)) return bad();
      if (!ParseDoubleIn(a, v, 0, 1000, "milliseconds from 0 to 1000", o.deviceLatencyMs, err)) return bad();
      o.deviceGiven = true;
    } else if (a == "--device-clock-error") {
      if (!r.Value(v, err)) return bad();
      if (!ParseDoubleIn(a, v, -10000, 10000, "parts per million from -10000 to 10000", o.device.clockErrorPpm, err))
        return bad();
      o.deviceGiven = true;
    } else if (a == "--device-stall") {
      if (!r.Value(v, err)) return bad();
      // The text is split at the first @: "0.5@3" is a stall of 0.5 seconds beginning 3 seconds
      // into the run. A missing @ is tested first, so substr is not called with a position that
      // was not found.
      const size_t at = v.find('@');
      double length = 0, start = 0;
      if (at == std::string::npos || !ParseDouble(v.substr(0, at), length) || !ParseDouble(v.substr(at + 1), start) ||
          length <= 0 || length > 60 || start < 0) {
        err =
            "--device-stall takes SECONDS@AT, a stall of more than 0 and at most 60 seconds from AT seconds of at "
            "least 0, not '" +
            v + "'";
        return bad();
      }
      o.device.stallSeconds = length;
      o.device.stallAt = start;
      o.deviceGiven = true;
    } else if (a == "--calibrate") {
      if (!r.Value(o.calibrate, err)) return bad();
      if (o.calibrate != "audio" && o.calibrate != "visual") {
        err = "--calibrate takes audio or visual, not '" + o.calibrate + "'";
        return bad();
      }
    } else if (a == "--autoplay-offset") {
      if (!r.Value(v, err)) return bad();
      if (!ParseDoubleIn(a, v, -300, 300, "milliseconds from -300 to 300", o.autoplayOffsetMs, err)) return bad();
      o.autoplayOffsetGiven = true;
    } else if (a == "--timing-report") {
      o.timingReport = true;
    } else if (a == "--song") {
      if (!r.NonEmptyValue(o.song, "the level file of an imported song", err)) return bad();
    } else if (a == "--png") {
      if (!r.NonEmptyValue(o.pngDir, "a folder path", err)) return bad();
    } else if (a == "--every") {
      if (!r.Value(v, err)) return bad();
      // Zero has to be refused because RunWithPictures divides by this value and looks for its
      // next multiple.
      if (!ParseDouble(v, o.every) || o.every <= 0) {
        err = "--every takes a positive, finite number of seconds, not '" + v + "'";
        return bad();
      }
      // Keeps the first picture option so that the message can name it when no --png was given,
      // wherever --png might have stood on the line.
      if (pictureOption.empty()) pictureOption = a;
    } else if (a == "--png-size") {
      if (!r.Value(v, err)) return bad();
      if (!ParsePixelSize(v, o.pngWidth, o.pngHeight)) {
        err = "--png-size takes WIDTHxHEIGHT in whole pixels from 1 to 8192, not '" + v + "'";
        return bad();
      }
      if (pictureOption.empty()) pictureOption = a;
    } else if (a == "--wav") {
      if (!r.NonEmptyValue(o.wavFile, "a file path", err)) return bad();
    } else if (a == "--seconds") {
      if (!r.Value(v, err)) return bad();
      // Zero is allowed: the scene is loaded and not stepped, and with --png the run still gives
      // one picture of it.
      if (!ParseDouble(v, o.seconds) || o.seconds < 0) {
        err = "--seconds takes a finite number of seconds of at least 0, not '" + v + "'";
        return bad();
      }
      o.secondsGiven = true;
    } else if (a == "--step") {
      if (!r.Value(v, err)) return bad();
      // A step of zero would make the division of seconds by step below meaningless and keep the
      // calibration's loop from advancing its time.
      if (!ParseDouble(v, o.step) || o.step <= 0) {
        err = "--step takes a positive, finite number of seconds, not '" + v + "'";
        return bad();
      }
    } else if (a == "--time-scale") {
      if (!r.Value(v, err)) return bad();
      double s;
      if (!ParseDoubleIn(a, v, 0, kMaxTimeScale, "a number from 0 to 100", s, err)) return bad();
      o.timeScale = static_cast<float>(s);
    } else if (a == "--seed") {
      if (!r.Value(v, err)) return bad();
      const char* end = v.data() + v.size();
      // As with --level, characters left over after the number refuse the value, so "12x" does not
      // pass as seed 12.
      auto [ptr, ec] = std::from_chars(v.data(), end, o.seed);
      if (ec != std::errc() || ptr != end) {
        err = "--seed takes a whole number from 0 to 18446744073709551615, not '" + v + "'";
        return bad();
      }
    } else {
      return OptionRead::Unknown;
    }
    return OptionRead::Taken;
  };
  if (!ParseCommandLine(args, o, readOwn, error)) return std::nullopt;
  if (!o.replay.empty()) {
    // --language is asked about separately because it is not among the names that readOwn notes.
    // The earlier note wins when both were given.
    if (!notWithReplay.empty() || !o.language.empty()) {
      error = (notWithReplay.empty() ? std::string("--language") : notWithReplay) +
              " cannot be given with --replay: the replay holds what its run used";
      return std::nullopt;
    }
    if (!o.scene.empty() && o.scene != GameManager::kMainScene) {
      error = std::string("--replay plays on the scene ") + GameManager::kMainScene + " only";
      return std::nullopt;
    }
    // Filled in so that the scene checks further down, and StartUp after them, see the scene the
    // replay plays on even when --scene was left out.
    o.scene = GameManager::kMainScene;
  }
  if (!o.recordReplay.empty() && (!o.autoplay || o.scene != GameManager::kMainScene)) {
    error = std::string("--record-replay needs --autoplay on the scene ") + GameManager::kMainScene;
    return std::nullopt;
  }
  // A run of 0 seconds is exempt: it takes no step, so no step can be too long for it.
  if (o.seconds > 0 && o.step > o.seconds) {
    error = "--step of " + Number(o.step) + " s is longer than the run of " + Number(o.seconds) + " s";
    return std::nullopt;
  }
  if (o.seconds / o.step > 1e15) {  // would never end, and would overflow the step count
    error = "--seconds divided by --step gives more than 10^15 steps";
    return std::nullopt;
  }
  if (levelGiven && !o.autoplay) {
    error = "--level needs --autoplay";
    return std::nullopt;
  }
  if (levelGiven && o.scene != GameManager::kMainScene) {
    error = std::string("--level works on the scene ") + GameManager::kMainScene + " only";
    return std::nullopt;
  }
  if (o.autoplayOffsetGiven && o.calibrate.empty()) {
    error = "--autoplay-offset needs --calibrate";
    return std::nullopt;
  }
  if (!o.calibrate.empty() && o.autoplay) {
    error = "--calibrate and --autoplay cannot be used together";
    return std::nullopt;
  }
  if (o.timingReport && !o.autoplay) {
    error = "--timing-report needs --autoplay";
    return std::nullopt;
  }
  if (!o.song.empty() && o.scene != GameManager::kMainScene) {
    error = std::string("--song works on the scene ") + GameManager::kMainScene + " only";
    return std::nullopt;
  }
  if (!pictureOption.empty() && o.pngDir.empty()) {
    error = pictureOption + " needs --png DIR";
    return std::nullopt;
  }
  return o;
}

namespace {

// Steps like Engine::Run and writes a picture at every multiple of `every` seconds of real time
// (the first step at or after it), and one of the final state when the last multiple was earlier.
int RunWithPictures(Engine& engine, const HeadlessOptions& o, std::ostream& out, std::ostream& err) {
  // Rounded up so that the last step reaches the end: 1 second in steps of 0.3 gives 3.33 and so 4
  // steps. The small amount taken off keeps a quotient that rounding left just above a whole
  // number from adding a step.
  const uint64_t steps = static_cast<uint64_t>(std::ceil(o.seconds / o.step - 1e-9));
  // At most one picture a step, however short the interval.
  const double dues = std::floor(o.seconds / o.every + 1e-9);
  // An upper estimate used for the width of the file names; the 1 is for a closing picture. Ten
  // seconds with a picture every 0.5 give 20 + 1 = 21. The comparison is made in double because a
  // tiny interval could give a count too large to convert to an integer.
  const uint64_t expected = (dues < static_cast<double>(steps) ? static_cast<uint64_t>(dues) : steps) + 1;
  // At least four digits, and more when the estimate needs them: 12001 pictures are numbered from
  // frame_00000.png, so the names still sort in order.
  const int digits = std::max(4, static_cast<int>(std::to_string(expected).size()));
  Renderer renderer(RendererOptions::FromSettings());
  CrossFadeDrawer drawer;
  PixelBuffer frame(o.pngWidth, o.pngHeight);
  uint64_t written = 0;
  // Beginning at 1 means that the scene is not pictured before its first step. Each due time is
  // worked out as a product, so rounding errors do not add up over a long run.
  double nextDue = 1;  // the next multiple of `every` to picture, counted in intervals
  bool finalWritten = false;
  // The count goes up only after a picture is written, so the numbers have no gaps. On failure the
  // error is already printed and the caller just has to return 1.
  auto write = [&]() {
    drawer.Draw(renderer, engine, frame);
    const std::filesystem::path path = std::filesystem::path(o.pngDir) / FrameName(written, digits);
    std::string error;
    if (!WritePng(frame, path.string(), error)) {
      err << "procession-headless: --png: " << error << "\n";
      return false;
    }
    ++written;
    return true;
  };
  for (uint64_t i = 1; i <= steps; ++i) {
    engine.Step(o.step);
    const double t = static_cast<double>(i) * o.step;
    // Cleared at each step, so after the loop it tells whether the very last state was pictured.
    // If it was not, or there were no steps, the write after the loop adds that picture.
    finalWritten = false;
    if (nextDue * o.every <= t + 1e-9) {
      if (!write()) return 1;
      finalWritten = true;
      // Multiples that the same step passed are dropped, not pictured late. With steps of 0.5 and
      // a picture every 0.2, the step to 0.5 passes 0.2 and 0.4, writes one picture, and
      // floor(2.5) + 1 = 3 makes 0.6 the next due time. The max moves on by at least one interval.
      nextDue = std::max(nextDue + 1, std::floor((t + 1e-9) / o.every) + 1);
    }
  }
  if (!finalWritten && !write()) return 1;
  out << "wrote " << Counted(written, "picture", "pictures") << " to " << o.pngDir << "\n";
  return 0;
}

}  // namespace

namespace {

constexpr double kResultShownSeconds = 2.5;  // a replay runs on past its run's end while the result page comes in

// Writes the replay the scene's recorder made of the run.
bool WriteRecordedReplay(const HeadlessOptions& o, std::ostream& out, std::string& error) {
  // The pointer is null when no recorder exists, and a recorder still in the middle of a run holds
  // no result to keep. Both end in the same message.
  const ReplayRecorder* recorder = ReplayRecorder::instance.Get();
  if (!recorder || !recorder->IsFinished()) {
    error = "--record-replay: the run had not ended, so there is no replay to write";
    return false;
  }
  const std::string bytes = WriteReplay(recorder->Recording());
  OutputFile file;
  if (file.Open(o.recordReplay, error)) file.Write(bytes.data(), bytes.size());
  // Commit is reached only with an open file, so the reason given by a failed Open is still in
  // error when the prefix is added.
  if (!file.IsOpen() || !file.Commit(error)) {
    error = "--record-replay: " + error;
    return false;
  }
  out << "wrote the replay to " << o.recordReplay << " (" << Counted(bytes.size(), "byte", "bytes") << ")\n";
  return true;
}

// Keeps a replay's settings in memory while it plays: the player's own file is neither read nor
// written (the run's end stores progress).
class ReplaySettings {
 public:
  // Remembers the store in use before replacing it, and fills the new store completely before
  // making it current, so that no reader finds it half filled.
  explicit ReplaySettings(const Replay& replay) : before_(Settings::ChosenCurrent()), store_(std::filesystem::path()) {
    for (const auto& [key, value] : replay.settings) store_.SetInt(key, value);
    Settings::SetCurrent(&store_);
  }
  // Puts back the remembered store, not nullptr as RunSettings does, because the RunSettings guard
  // of RunHeadless is still alive around a replay and its store has to be current again.
  ~ReplaySettings() { Settings::SetCurrent(before_); }
  ReplaySettings(const ReplaySettings&) = delete;
  ReplaySettings& operator=(const ReplaySettings&) = delete;

 private:
  SettingsStore* before_;
  SettingsStore store_;
};

// Rebuilds the state in which the recorded run began, lets ReplayPlayer play its input, and
// compares what the scene's recorder made of it with the stored result. The options are taken by
// value because language, step and seconds are overwritten from the replay.
int RunReplay(HeadlessOptions o, const Program& program, std::ostream& out, std::ostream& err) {
  auto refuse = [&](const std::string& line) {
    err << program.name << ": " << line << "\n";
    return 2;
  };
  auto replay = std::make_shared<Replay>();
  std::string error;
  if (!ReadReplayFile(o.replay, *replay, error)) return refuse(error);
  // Has to come before StartUp, which is handed these options.
  o.language = replay->language;
  std::unique_ptr<Engine> engine;
  if (auto status = StartUp(o, program, engine, out, err)) return *status;
  uint64_t hash = 0;
  if (!LevelFilesHash(replay->levelPlace, hash, error))
    return refuse("replay '" + o.replay + "' cannot be checked: " + error);
  // The same presses on a changed level would give another result, so this is refused as bad input
  // with status 2 and not reported as a difference with status 1. Places count from 0 and the
  // message from 1: place 2 is called level 3.
  if (hash != replay->levelHash)
    return refuse("replay '" + o.replay + "' was made with other files for level " +
                  std::to_string(replay->levelPlace + 1) + " (its level file, beat sheet or score differ from these)");
  if (!o.pngDir.empty() && !PreparePictureFolder(o.pngDir, error)) return refuse(error);
  LogToStream log(err);
  AudioSystem audio(AudioSettings::FromSettings());
  if (!audio.OpenNullOutput(*engine, o.wavFile, error)) {
    err << program.name << ": --wav: " << error << "\n";
    return 1;
  }
  // Made after the audio settings were read and before the scene is loaded, so the mixer follows
  // the run's own settings while the scene finds the replay's.
  const ReplaySettings settings(*replay);
  // Clocks, random state and time scale are restored before the load, so that whatever the scene
  // times or draws at random while it starts comes out as it did in the recorded run.
  engine->SetClocks(replay->realClock, replay->scaledClock);
  engine->RandomGen().SetState(replay->randomState);
  engine->SetTimeScale(replay->timeScale);
  engine->LoadScene(GameManager::kMainScene);
  ReplayPlayer::Start(*engine, replay);
  // The recorder is looked up after the load because it belongs to the scene. It records the
  // replayed run as well, and that recording is what gets compared at the end.
  if (ReplayRecorder* recorder = ReplayRecorder::instance.Get()) recorder->SetStep(replay->step);
  // The steps go up to the recorded end of the run and then on for the time the result page needs.
  // With a step of 1/1024 second, 2.5 seconds are 2560 more steps.
  const uint64_t steps =
      replay->result.runEndStep + static_cast<uint64_t>(std::ceil(kResultShownSeconds / replay->step));
  // Written back for RunWithPictures, which works out its own step count from seconds and step and
  // so arrives at the same number as the plain loop.
  o.step = replay->step;
  o.seconds = static_cast<double>(steps) * replay->step;
  if (o.pngDir.empty()) {
    for (uint64_t i = 0; i < steps; ++i) engine->Step(replay->step);
  } else if (const int status = RunWithPictures(*engine, o, out, err); status != 0) {
    audio.AbandonRecording();
    return status;
  }
  if (!o.wavFile.empty() && !audio.FinishRecording(error)) {
    err << program.name << ": --wav: " << error << "\n";
    return 1;
  }
  const ReplayRecorder* recorder = ReplayRecorder::instance.Get();
  // The result texts are printed even when the replay turns out to differ, and flushed so that
  // they come out before the line that names the difference.
  WriteDanceRunResult(out);
  out.flush();
  std::string difference;
  if (!recorder || !recorder->IsFinished()) {
    char end[32];
    // Shows the length of the recorded run, not a time since the load: a start at step 1024 and an
    // end at step 11264 with a step of 1/1024 second print 10.0000 s.
    std::snprintf(end, sizeof end, "%.4f s",
                  (static_cast<double>(replay->result.runEndStep) - replay->result.runStartStep) * replay->step);
    difference = std::string("the run had not ended where the replay's run ended, at ") + end + " of the run";
  } else {
    difference = FirstReplayDifference(*replay, recorder->Recording().result);
  }
  if (difference.empty()) return 0;
  err << program.name << ": replay '" << o.replay << "' plays differently: " << difference << "\n";
  return 1;
}

// Runs a calibration step with its taps played by themselves, asking again as the page would, and
// keeps the offset found.
int RunCalibration(Engine& engine, const HeadlessOptions& o, std::ostream& out, std::ostream& err) {
  // A try that ends without an offset is followed by another Begin on the same component, up to
  // this many times; after that the calibration fails with status 1.
  constexpr int kAttempts = 3;
  const bool audioStep = o.calibrate == "audio";
  SceneObject& object = engine.CreateObject("Calibration");
  OffsetCalibration& calibration = object.AddComponent<OffsetCalibration>();
  calibration.click = detail::Sound("Tick");
  CalibrationAutoplay& player = object.AddComponent<CalibrationAutoplay>();
  player.calibration = &calibration;
  // The option is in milliseconds and the player's offset in seconds: -300 becomes -0.3, a tap
  // before the beat.
  player.offset = o.autoplayOffsetMs / 1000;
  // Two beats more than the taps needed, so a try cannot listen for ever when some taps are not
  // kept. Eight taps half a second apart would give (8 + 2) * 0.5 = 5 seconds.
  const double attemptSeconds = (calibration.tapsNeeded + 2) * static_cast<double>(calibration.beatTime);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    calibration.Begin(audioStep ? OffsetCalibration::Kind::Audio : OffsetCalibration::Kind::Visual);
    // Stops as soon as the calibration leaves Listening, so a try that succeeds early does not use
    // up its full time.
    for (double t = 0; t < attemptSeconds && calibration.GetState() == OffsetCalibration::State::Listening; t += o.step)
      engine.Step(o.step);
    if (calibration.GetState() != OffsetCalibration::State::Found) continue;
    const int ms = calibration.OffsetMs();
    out << o.calibrate << " offset: " << ms << " ms\n";
    // The visual offset is stored relative to the audio offset: 50 ms measured with a stored audio
    // offset of 30 is saved as 20, although the line printed above shows 50.
    const bool stored = audioStep ? PlayerSettings::StoreAudioOffset(ms)
                                  : PlayerSettings::StoreVisualOffset(ms - PlayerSettings::LoadOffsets().audioMs);
    if (!stored) {
      err << "procession-headless: the " << o.calibrate << " offset could not be saved in the settings file\n";
      return 1;
    }
    return 0;
  }
  err << "procession-headless: the " << o.calibrate << " calibration kept too few taps after " << kAttempts
      << " tries\n";
  return 1;
}

}  // namespace

// Sets up and plays one run. Returns 2 for bad input and 1 when something asked for could not be
// written or the dance run did not reach its result page. A replay or a calibration leaves early
// with a status of its own.
int RunHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Program program{"procession-headless", kUsage};
  std::string error;
  auto options = ParseHeadlessArgs(args, error);
  if (!options) {
    err << program.name << ": " << error << "\n";
    return 2;
  }
  // Declared before the engine and the audio system, so it is destroyed after them and they can
  // still reach the run's settings while they shut down.
  const RunSettings settings(*options);
  // With --help, --version or --list-scenes the replay file is not even read; such a call goes on
  // to StartUp like any other.
  if (!options->replay.empty() && !options->help && !options->version && !options->listScenes)
    return RunReplay(*options, program, out, err);
  std::unique_ptr<Engine> engine;
  if (auto status = StartUp(*options, program, engine, out, err)) return *status;
  auto fail = [&](const std::string& line) {
    err << program.name << ": " << line << "\n";
    return 1;
  };
  // Tested before the audio output is opened, so a folder that cannot be used ends the run before
  // a --wav recording has begun.
  if (!options->pngDir.empty() && !PreparePictureFolder(options->pngDir, error)) return fail(error);
  LogToStream log(err);
  // Headless always mixes on the null output, advanced by the frame clock, so a run sounds (and
  // records) the same on every machine.
  AudioSystem audio(AudioSettings::FromSettings());
  SimulatedAudioDevice device = options->device;
  if (options->deviceGiven) {
    // A buffer size of 0 means that --device-buffer was not given though another device option
    // was, so the size comes from the audio settings.
    if (device.callbackFrames == 0) device.callbackFrames = audio.Settings().bufferFrames;
    // Milliseconds become whole frames at the mixer's rate: 10 ms at 48000 frames a second are 480
    // frames.
    device.latencyFrames = static_cast<int>(std::llround(options->deviceLatencyMs / 1000 * audio.SampleRate()));
  }
  if (!audio.OpenNullOutput(*engine, options->wavFile, error, device)) return fail("--wav: " + error);
  std::unique_ptr<TimingReport> timing;
  if (options->timingReport) {
    timing = std::make_unique<TimingReport>(*engine);
    // The device's times count from the output's opening, at the engine's start.
    constexpr double kFrame = 1.0 / 60;
    // Sound missing during a pretended stall would count as a timing error, so that stretch is
    // left out, with a sixtieth of a second added at its end. A stall of 2 seconds at 5, on a
    // clock at 0, excludes 5 to about 7.017.
    if (device.callbackFrames > 0 && device.stallSeconds > 0)
      timing->Exclude(engine->RealNow() + device.stallAt,
                      engine->RealNow() + device.stallAt + device.stallSeconds + kFrame);
  }
  // The player's volumes and language, as the window applies them, now and as they change.
  StartLiveSettings(*engine, false, !options->language.empty());
  // Seeded before the scene loads, so that random numbers drawn while it starts repeat from run to
  // run as well.
  engine->RandomGen().Seed(options->seed);
  engine->SetTimeScale(options->timeScale);
  SetMainSceneSong(options->song);
  // The song is offered to this run only; another run in the same process starts with the game's levels.
  struct SongReset {
    ~SongReset() { SetMainSceneSong({}); }
  } songReset;
  engine->LoadScene(options->scene);
  // A scene may have no recorder. Where there is one it is told the seed and the step, which it
  // cannot change later: RunReplay steps with the step that the replay holds.
  if (ReplayRecorder* recorder = ReplayRecorder::instance.Get()) {
    recorder->SetSeed(options->seed);
    recorder->SetStep(options->step);
  }
  if (!options->calibrate.empty()) {
    const int status = RunCalibration(*engine, *options, out, err);
    if (status != 0) audio.AbandonRecording();
    return status;
  }
  if (options->autoplay) {
    const bool mainScene = options->scene == GameManager::kMainScene;
    // Levels count from 1 on the command line and entries from 0 in the scene: --level 1 is entry
    // 0.
    const int entry = options->level - 1;
    const bool mash = options->mash;
    // A scene on which autoplay cannot start is treated as bad input, hence status 2 where later
    // failures give 1. The recording has begun by now and has to be dropped.
    if (!(mainScene ? StartMainSceneAutoplay(*engine, *options->autoplay, entry, error, mash)
                    : StartDanceAutoplay(*engine, *options->autoplay, error, mash))) {
      audio.AbandonRecording();
      err << program.name << ": " << error << "\n";
      return 2;
    }
    // Without --seconds the run gets the length its dance needs at this time scale, in place of
    // the usual default. A length given by the user stands even when it is too short, which the
    // result check further down then reports.
    if (!options->secondsGiven)
      options->seconds =
          mainScene ? MainSceneAutoplaySeconds(entry, options->timeScale) : DanceRunSeconds(options->timeScale);
  }
  if (options->pngDir.empty()) {
    engine->Run(options->seconds, options->step);
  } else if (const int status = RunWithPictures(*engine, *options, out, err); status != 0) {
    audio.AbandonRecording();  // the run stopped short of what was asked: its recording goes too
    return status;
  }
  // Finished before the results are printed, so when the sound file cannot be completed the run
  // ends with status 1 and prints no result texts.
  if (!options->wavFile.empty() && !audio.FinishRecording(error)) return fail("--wav: " + error);
  int status = 0;
  // WriteDanceRunResult prints the texts and also tells whether the result page was reached. If it
  // was not, the replay is not attempted either, since it needs a finished run.
  if (options->autoplay && !WriteDanceRunResult(out)) {
    status = fail("the dance run had not reached its result page after " + Number(options->seconds) +
                  (options->seconds == 1 ? " second" : " seconds"));
  } else if (!options->recordReplay.empty() && !WriteRecordedReplay(*options, out, error)) {
    status = fail(error);
  }
  // Comes after the status is settled and does not depend on it, so the timing figures are printed
  // for a failed run too.
  if (timing) TimingReport::Write(timing->Compute(), out);
  out.flush();
  return status;
}

}  // namespace procession
