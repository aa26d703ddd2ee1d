#include "app/game_runner.h"

#include <cmath>
#include <ostream>

#include "app/scenes.h"
#include "platform/application.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/sdl/renderer.h"
#include "platform/sdl/window.h"
#include "platform/ui.h"

namespace procession {
namespace {

const char* kUsage =
    "Usage: procession [options]\n"
    "Opens the game window and plays a scene; Escape or closing the window ends it.\n"
    "\n"
    "  --scene NAME        scene to play (default tween-gallery; procession-headless\n"
    "                      --list-scenes shows them all)\n"
    "  --size WxH          window size in pixels (default 540x960)\n"
    "  --seconds S         close the window after S real seconds (default: stay open)\n"
    "  --settings FILE     settings file to use instead of the usual one\n"
    "  --assets DIR        folder of the authored data (default: found automatically)\n"
    "  --help              print this text and exit\n"
    "  --version           print the version and exit\n";

// At most this much real time is caught up in one frame; a longer stall is skipped, not replayed.
constexpr double kMaxCatchUp = 0.25;
constexpr double kFrameSeconds = 1.0 / 60;

}  // namespace

std::optional<GameOptions> ParseGameArgs(const std::vector<std::string>& args, std::string& error) {
  GameOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) { return TakeOptionValue(args, i, v, error); };
    std::string v;
    if (const OptionRead read = ReadCommonOption(args, i, o, error); read != OptionRead::NotCommon) {
      if (read == OptionRead::Bad) return std::nullopt;
      continue;
    }
    if (a == "--scene") {
      if (!value(o.scene)) return std::nullopt;
    } else if (a == "--size") {
      if (!value(v)) return std::nullopt;
      if (!ParsePixelSize(v, o.width, o.height)) {
        error = "--size takes WIDTHxHEIGHT in whole pixels from 1 to 8192, not '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--seconds") {
      if (!value(v)) return std::nullopt;
      if (!ParseDouble(v, o.seconds) || o.seconds <= 0) {
        error = "--seconds takes a positive, finite number of seconds, not '" + v + "'";
        return std::nullopt;
      }
    } else {
      error = "unknown option '" + a + "' (see --help)";
      return std::nullopt;
    }
  }
  return o;
}

int RunGame(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string error;
  auto options = ParseGameArgs(args, error);
  if (!options) {
    err << "procession: " << error << "\n";
    return 2;
  }
  if (auto status = ApplyCommonOptions(*options, "procession", kUsage, out)) return *status;
  Engine engine;
  RegisterScenes(engine);
  if (!engine.HasScene(options->scene)) {
    err << "procession: unknown scene '" << options->scene << "' (see procession-headless --list-scenes)\n";
    return 2;
  }
  auto window = GameWindow::Open("Procession", options->width, options->height, error);
  if (!window) {
    err << "procession: " << error << "; procession-headless runs scenes without a window\n";
    return 1;
  }
  // The sound card when there is one; otherwise the null device, which says so once in the log.
  AudioSystem audio(AudioSettings::FromSettings());
  audio.OpenOutput(engine);
  engine.LoadScene(options->scene);

  Renderer renderer;
  PixelBuffer frame;
  std::vector<InputEvent> events;
  const double step = Engine::kFixedStep;
  double skipped = 0;  // real seconds given up after stalls: window clock minus engine clock
  for (;;) {
    events.clear();
    const bool open = window->Poll(events);
    const double now = window->Seconds();
    const CanvasFit fit = FitCanvas(Canvas::kReferenceSize, window->Width(), window->Height());
    for (InputEvent e : events) {
      e.time -= skipped;
      if (e.kind == InputEvent::Kind::PointerDown || e.kind == InputEvent::Kind::PointerUp ||
          e.kind == InputEvent::Kind::PointerMove)
        e.position = fit.ToCanvas(e.position);
      engine.PostInput(e);
    }
    if (!open || (options->seconds > 0 && now >= options->seconds)) break;
    if (window->Paused() != Application::Paused()) Application::SetPaused(window->Paused());

    double target = now - skipped;
    if (target - engine.RealNow() > kMaxCatchUp) {
      skipped += target - engine.RealNow() - kMaxCatchUp;
      target = now - skipped;
    }
    while (engine.RealNow() + step <= target) engine.Step(step);

    if (frame.Width() != window->Width() || frame.Height() != window->Height())
      frame.Resize(window->Width(), window->Height());
    renderer.Draw(engine, frame);
    window->Present(frame);
    window->Sleep(kFrameSeconds - (window->Seconds() - now));
  }
  return 0;
}

}  // namespace procession
