#include "app/headless_runner.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <ostream>

#include "app/scenes.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/settings.h"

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
    "  --wav FILE          write everything the game plays to FILE (16-bit stereo WAV)\n"
    "  --list-scenes       print the registered scenes and exit\n"
    "  --help              print this text and exit\n"
    "  --version           print the version and exit\n";

bool ParseDouble(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

}  // namespace

std::optional<HeadlessOptions> ParseHeadlessArgs(const std::vector<std::string>& args, std::string& error) {
  HeadlessOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--list-scenes") {
      o.listScenes = true;
    } else if (a == "--scene") {
      if (!value(o.scene)) return std::nullopt;
    } else if (a == "--settings") {
      if (!value(o.settingsFile)) return std::nullopt;
      if (o.settingsFile.empty()) {
        error = "--settings takes a file path";
        return std::nullopt;
      }
    } else if (a == "--assets") {
      if (!value(o.assetDir)) return std::nullopt;
      std::error_code ec;
      if (!std::filesystem::is_directory(o.assetDir, ec)) {
        error = "--assets takes an existing folder, not '" + o.assetDir + "'";
        return std::nullopt;
      }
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
  if (!o.help && !o.version && !o.listScenes && o.scene.empty()) {
    error = "no scene given: use --scene NAME (see --list-scenes)";
    return std::nullopt;
  }
  return o;
}

int RunHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string error;
  auto options = ParseHeadlessArgs(args, error);
  if (!options) {
    err << "procession-headless: " << error << "\n";
    return 2;
  }
  if (options->help) {
    out << kUsage;
    return 0;
  }
  if (options->version) {
    out << "procession-headless " << PROCESSION_VERSION << "\n";
    return 0;
  }
  if (!options->settingsFile.empty()) Settings::SetFileOverride(options->settingsFile);
  if (!options->assetDir.empty()) SetAssetDirectory(options->assetDir);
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
  int sink = Log::AddSink([&out](LogLevel level, std::string_view text) { out << LogLevelName(level) << ": " << text << "\n"; });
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
  engine.Run(options->seconds, options->step);
  Log::RemoveSink(sink);
  out.flush();
  return 0;
}

}  // namespace procession
