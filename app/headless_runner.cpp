#include "app/headless_runner.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "app/scenes.h"
#include "app/scenes/dance_autoplay.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/sdl/renderer.h"

namespace procession {
namespace {

const char* kUsage =
    "Usage: procession-headless --scene NAME [options]\n"
    "Loads a scene and steps it without a window, printing the log.\n"
    "\n"
    "  --scene NAME        scene to load (see --list-scenes)\n"
    "  --seconds S         real seconds to run (default 10)\n"
    "  --step S            length of one frame step in seconds (default 1/1024)\n"
    "  --seed N            seed of the random generator (default 1)\n"
    "  --time-scale X      game time per real second (default 1)\n"
    "  --settings FILE     settings file to use instead of the usual one\n"
    "  --assets DIR        folder of the authored data (default: found automatically)\n"
    "  --png DIR           write pictures of the scene as PNG files into DIR (created when\n"
    "                      missing): frame_0000.png, frame_0001.png, ... in order, the last one\n"
    "                      showing the end of the run\n"
    "  --every S           real seconds between pictures (default 0.5; needs --png)\n"
    "  --png-size WxH      picture size in pixels (default 540x960; needs --png)\n"
    "  --wav FILE          write everything the game plays to FILE (16-bit stereo WAV)\n"
    "  --autoplay [A]      play the scene's dance run by itself with accuracy A from 0 to 1\n"
    "                      (default 1: every press at the centre of its window; lower values\n"
    "                      press with a seeded timing error), run it to its result page\n"
    "                      (unless --seconds says otherwise) and print the result texts\n"
    "  --list-scenes       print the registered scenes and exit\n"
    "  --help              print this text and exit\n"
    "  --version           print the version and exit\n";

// Makes the picture folder and checks that a file can be created in it.
bool PreparePictureFolder(const std::filesystem::path& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir)) {
    error = "--png cannot use '" + dir.string() + "' as a folder" + (ec ? " (" + ec.message() + ")" : std::string());
    return false;
  }
  const std::filesystem::path probe = dir / ".procession-write-check";
  std::FILE* f = std::fopen(probe.c_str(), "wbx");
  if (!f) {
    if (errno == EEXIST) return true;  // someone's file of that name: leave it
    error = "--png folder '" + dir.string() + "' is not writable (" + std::strerror(errno) + ")";
    return false;
  }
  std::fclose(f);
  std::filesystem::remove(probe, ec);
  return true;
}

std::string FrameName(uint64_t index, int digits) {
  std::string number = std::to_string(index);
  if (static_cast<int>(number.size()) < digits) number.insert(0, digits - number.size(), '0');
  return "frame_" + number + ".png";
}

}  // namespace

std::optional<HeadlessOptions> ParseHeadlessArgs(const std::vector<std::string>& args, std::string& error) {
  HeadlessOptions o;
  std::string pictureOption;  // the first option that needs --png
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) { return TakeOptionValue(args, i, v, error); };
    std::string v;
    if (const OptionRead read = ReadCommonOption(args, i, o, error); read != OptionRead::NotCommon) {
      if (read == OptionRead::Bad) return std::nullopt;
      continue;
    }
    if (a == "--list-scenes") {
      o.listScenes = true;
    } else if (a == "--autoplay") {
      o.autoplay = 1.0f;
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        double accuracy;
        if (!ParseDouble(args[i + 1], accuracy) || accuracy < 0 || accuracy > 1) {
          error = "--autoplay takes an accuracy from 0 to 1, not '" + args[i + 1] + "'";
          return std::nullopt;
        }
        o.autoplay = static_cast<float>(accuracy);
        ++i;
      }
    } else if (a == "--scene") {
      if (!value(o.scene)) return std::nullopt;
    } else if (a == "--png") {
      if (!value(o.pngDir)) return std::nullopt;
      if (o.pngDir.empty()) {
        error = "--png takes a folder path";
        return std::nullopt;
      }
    } else if (a == "--every") {
      if (!value(v)) return std::nullopt;
      if (!ParseDouble(v, o.every) || o.every <= 0) {
        error = "--every takes a positive, finite number of seconds, not '" + v + "'";
        return std::nullopt;
      }
      if (pictureOption.empty()) pictureOption = a;
    } else if (a == "--png-size") {
      if (!value(v)) return std::nullopt;
      if (!ParsePixelSize(v, o.pngWidth, o.pngHeight)) {
        error = "--png-size takes WIDTHxHEIGHT in whole pixels from 1 to 8192, not '" + v + "'";
        return std::nullopt;
      }
      if (pictureOption.empty()) pictureOption = a;
    } else if (a == "--wav") {
      if (!value(o.wavFile)) return std::nullopt;
      if (o.wavFile.empty()) {
        error = "--wav takes a file path";
        return std::nullopt;
      }
    } else if (a == "--seconds") {
      if (!value(v)) return std::nullopt;
      if (!ParseDouble(v, o.seconds) || o.seconds < 0) {
        error = "--seconds takes a finite number of seconds of at least 0, not '" + v + "'";
        return std::nullopt;
      }
      o.secondsGiven = true;
    } else if (a == "--step") {
      if (!value(v)) return std::nullopt;
      if (!ParseDouble(v, o.step) || o.step <= 0) {
        error = "--step takes a positive, finite number of seconds, not '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--time-scale") {
      if (!value(v)) return std::nullopt;
      double s;
      if (!ParseDouble(v, s) || s < 0) {
        error = "--time-scale takes a finite number of at least 0, not '" + v + "'";
        return std::nullopt;
      }
      o.timeScale = static_cast<float>(s);
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      const char* end = v.data() + v.size();
      auto [ptr, ec] = std::from_chars(v.data(), end, o.seed);
      if (ec != std::errc() || ptr != end) {
        error = "--seed takes a whole number from 0 to 18446744073709551615, not '" + v + "'";
        return std::nullopt;
      }
    } else {
      error = "unknown option '" + a + "' (see --help)";
      return std::nullopt;
    }
  }
  if (o.seconds / o.step > 1e15) {  // would never end, and would overflow the step count
    error = "--seconds divided by --step gives more than 10^15 steps";
    return std::nullopt;
  }
  if (!pictureOption.empty() && o.pngDir.empty()) {
    error = pictureOption + " needs --png DIR";
    return std::nullopt;
  }
  if (!o.help && !o.version && !o.listScenes && o.scene.empty()) {
    error = "no scene given: use --scene NAME (see --list-scenes)";
    return std::nullopt;
  }
  return o;
}

namespace {

// Steps like Engine::Run and writes a picture at every multiple of `every` seconds of real time
// (the first step at or after it), and one of the final state when the last multiple was earlier.
int RunWithPictures(Engine& engine, const HeadlessOptions& o, std::ostream& out, std::ostream& err) {
  const uint64_t steps = static_cast<uint64_t>(std::ceil(o.seconds / o.step - 1e-9));
  // At most one picture a step, however short the interval.
  const double dues = std::floor(o.seconds / o.every + 1e-9);
  const uint64_t expected = (dues < static_cast<double>(steps) ? static_cast<uint64_t>(dues) : steps) + 1;
  const int digits = std::max(4, static_cast<int>(std::to_string(expected).size()));
  Renderer renderer;
  PixelBuffer frame(o.pngWidth, o.pngHeight);
  uint64_t written = 0;
  double nextDue = 1;  // the next multiple of `every` to picture, counted in intervals
  bool finalWritten = false;
  auto write = [&]() {
    renderer.Draw(engine, frame);
    const std::filesystem::path path = std::filesystem::path(o.pngDir) / FrameName(written, digits);
    std::string error;
    if (!WritePng(frame, path.string(), error)) {
      err << "procession-headless: " << error << "\n";
      return false;
    }
    ++written;
    return true;
  };
  for (uint64_t i = 1; i <= steps; ++i) {
    engine.Step(o.step);
    const double t = static_cast<double>(i) * o.step;
    finalWritten = false;
    if (nextDue * o.every <= t + 1e-9) {
      if (!write()) return 1;
      finalWritten = true;
      nextDue = std::max(nextDue + 1, std::floor((t + 1e-9) / o.every) + 1);
    }
  }
  if (!finalWritten && !write()) return 1;
  out << "wrote " << written << " pictures to " << o.pngDir << "\n";
  return 0;
}

}  // namespace

int RunHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string error;
  auto options = ParseHeadlessArgs(args, error);
  if (!options) {
    err << "procession-headless: " << error << "\n";
    return 2;
  }
  if (auto status = ApplyCommonOptions(*options, "procession-headless", kUsage, out, err)) return *status;
  Engine engine;
  RegisterScenes(engine);
  if (options->listScenes) {
    for (auto& name : engine.SceneNames()) out << name << "\n";
    return 0;
  }
  if (!engine.HasScene(options->scene)) {
    err << "procession-headless: unknown scene '" << options->scene << "' (see --list-scenes)\n";
    return 2;
  }
  if (!options->pngDir.empty() && !PreparePictureFolder(options->pngDir, error)) {
    err << "procession-headless: " << error << "\n";
    return 2;
  }
  int sink = Log::AddSink(
      [&out](LogLevel level, std::string_view text) { out << LogLevelName(level) << ": " << text << "\n"; });
  // Headless always mixes on the null output, advanced by the frame clock, so a run sounds (and
  // records) the same on every machine.
  AudioSystem audio(AudioSettings::FromSettings());
  if (!audio.OpenNullOutput(engine, options->wavFile)) {
    Log::RemoveSink(sink);
    err << "procession-headless: cannot write the mix to '" << options->wavFile << "'\n";
    return 2;
  }
  engine.RandomGen().Seed(options->seed);
  engine.SetTimeScale(options->timeScale);
  engine.LoadScene(options->scene);
  if (options->autoplay) {
    if (!StartDanceAutoplay(engine, *options->autoplay, error)) {
      Log::RemoveSink(sink);
      err << "procession-headless: " << error << "\n";
      return 2;
    }
    if (!options->secondsGiven) options->seconds = DanceRunSeconds(options->timeScale);
  }
  int status = 0;
  if (options->pngDir.empty()) {
    engine.Run(options->seconds, options->step);
  } else {
    status = RunWithPictures(engine, *options, out, err);
  }
  if (options->autoplay && status == 0 && !WriteDanceRunResult(out)) {
    err << "procession-headless: the dance run had not reached its result page after " << options->seconds
        << " seconds\n";
    status = 1;
  }
  Log::RemoveSink(sink);
  out.flush();
  return status;
}

}  // namespace procession
