#include "app/game_runner.h"

#include <cmath>
#include <filesystem>
#include <ostream>

#include "app/player_settings.h"
#include "app/replay_store.h"
#include "app/replay_watch.h"
#include "app/scenes.h"
#include "app/scenes/replay_recorder.h"
#include "platform/audio/application.h"
#include "platform/audio/audio.h"
#include "platform/canvas/cross_fade_drawer.h"
#include "platform/canvas/renderer.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/io/settings.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <sstream>

#include "dance/fx_manager.h"
#include "dance/game_manager.h"
#include "platform/web/web_backends.h"
#include "platform/web/window.h"
#include "screens/ui_game.h"
#include "screens/ui_page.h"
#else
#include "platform/sdl/window.h"
#endif

namespace procession {
namespace {

const char* kUsage =
    "Usage: procession [options]\n"
    "Opens the game window and plays a scene; closing the window ends it. Escape pauses a\n"
    "run, F11 or Alt+Enter toggles fullscreen.\n"
    "\n"
    "  --scene NAME        scene to play (default \"SC Main\"; see --list-scenes)\n"
    "  --size WxH          window size in pixels (default 540x960)\n"
    "  --seconds S         close the window after S real seconds (default: stay open)\n"
    "  --settings FILE     settings file to use instead of the usual one\n"
    "  --assets DIR        folder of the authored data (default: found automatically)\n"
    "  --language CODE     the language of the game's text (en, ar, he); default: the\n"
    "                      system's when the game has it, else English\n"
    "  --judging MODE      classic (hits of counted beats, the default) or precise\n"
    "                      (accuracy weighted by grade; a press on no marker is a miss);\n"
    "                      default: the settings file's Judging\n"
    "  --list-scenes       print the registered scenes and exit\n"
    "  --help              print this text and exit\n"
    "  --version           print the version and exit\n"
    "\n"
    "Options that take a value also take it as --option=VALUE. The window is made smaller\n"
    "when the display cannot hold the size asked for. Exit status: 0 when the window is\n"
    "closed, 1 when no window can be opened, 2 on bad input.\n";

#ifndef __EMSCRIPTEN__
constexpr double kFrameSeconds = 1.0 / 60;
#endif

}  // namespace

namespace detail {

void AdvanceFrame(Engine& engine, const std::vector<InputEvent>& events, double now, int width, int height,
                  double& skipped) {
  const CanvasFit fit = FitCanvas(Canvas::kReferenceSize, width, height);
  for (InputEvent e : events) {
    e.time -= skipped;
    if (e.kind == InputEvent::Kind::PointerDown || e.kind == InputEvent::Kind::PointerUp ||
        e.kind == InputEvent::Kind::PointerMove)
      e.position = fit.ToCanvas(e.position);
    engine.PostInput(e);
  }
  const double step = Engine::kFixedStep;
  double target = now - skipped;
  if (target - engine.RealNow() > kMaxCatchUp) {
    skipped += target - engine.RealNow() - kMaxCatchUp;
    target = now - skipped;
  }
  // The engine's clocks were set ahead (a watched replay starts at its own moment): the window clock
  // is taken to meet them here, rather than the scene standing still until it does.
  if (engine.RealNow() - target > kMaxCatchUp) {
    skipped -= engine.RealNow() - target;
    target = now - skipped;
  }
  while (engine.RealNow() + step <= target) engine.Step(step);
}

WindowFrames::WindowFrames(Engine& engine, GameWindow& window, Renderer& renderer)
    : engine_(engine),
      window_(window),
      renderer_(renderer),
      frame_(std::make_unique<PixelBuffer>()),
      drawer_(std::make_unique<CrossFadeDrawer>()) {}

WindowFrames::~WindowFrames() = default;

bool WindowFrames::Frame(double presentAt) {
  events_.clear();
  const bool open = window_.Poll(events_);
  if (window_.TakeFullscreenToggle()) PlayerSettings::StoreFullscreen(window_.Fullscreen());
  // The options page stores Fullscreen; the window follows it at the next frame. F11's own store
  // leaves the two agreeing, and a refused change is tried again only when the settings move.
  if (Settings::Revision() != settingsRevision_) {
    settingsRevision_ = Settings::Revision();
    const bool fullscreen = PlayerSettings::Load().fullscreen;
    if (fullscreen != window_.Fullscreen() && !window_.SetFullscreen(fullscreen))
      Log::Warning("the window cannot go fullscreen here");
  }
  if (!open) return false;
  ReplayWatch::BetweenFrames(engine_);
  ReplayWatch::FilterLiveInput(engine_, events_);
  // A watched run pauses where its replay says, never because of the window.
  if (!ReplayWatch::IsWatching() && window_.Paused() != Application::Paused()) Application::SetPaused(window_.Paused());
  AdvanceFrame(engine_, events_, presentAt, window_.Width(), window_.Height(), skipped_);

  last_.index = frames_++;
  last_.drawn = window_.Visible();  // a minimised or hidden window draws nothing
  last_.presented = false;
  if (last_.drawn) {
    bool changed = true;
    if (frame_->Width() != window_.Width() || frame_->Height() != window_.Height()) {
      frame_->Resize(window_.Width(), window_.Height());
      drawer_->Draw(renderer_, engine_, *frame_);
    } else {
      // frame_ holds the last picture drawn, untouched since: only a change is drawn again.
      changed = drawer_->Draw(renderer_, engine_, *frame_, true);
    }
    // The window keeps showing the last picture unless it lost it, or was unseen meanwhile.
    const bool damaged = window_.TakeDamage();
    if (changed || damaged || !shown_) {
      window_.Present(*frame_);
      last_.presented = true;
    }
  }
  shown_ = last_.drawn;
  last_.input = &events_;
  return true;
}

void FramePacer::Presented(double started, double presented) {
  const double work = std::max(0.0, presented - started);
  work_ = measured_ ? work_ + (work - work_) / 8 : work;
  measured_ = true;
  next_ = std::max(next_ + period_, presented);
}

#ifndef __EMSCRIPTEN__
void RunWindowLoop(Engine& engine, GameWindow& window, Renderer& renderer, double seconds, const LoopWatcher& watch) {
  WindowFrames frames(engine, window, renderer);
  FramePacer pacer(kFrameSeconds, window.Seconds());
  for (;;) {
    window.Wait(pacer.NextStart());
    const double started = window.Seconds();
    if (seconds > 0 && started >= seconds) break;
    if (!frames.Frame(pacer.PresentAt(started))) break;
    pacer.Presented(started, window.Seconds());
    if (watch) watch(frames.Last());
  }
}
#endif

}  // namespace detail

std::optional<GameOptions> ParseGameArgs(const std::vector<std::string>& args, std::string& error) {
  GameOptions o;
  auto readOwn = [&o](ArgReader& r, std::string& err) {
    const std::string& a = r.Name();
    std::string v;
    if (a == "--size") {
      if (!r.Value(v, err)) return OptionRead::Bad;
      if (!ParsePixelSize(v, o.width, o.height)) {
        err = "--size takes WIDTHxHEIGHT in whole pixels from 1 to 8192, not '" + v + "'";
        return OptionRead::Bad;
      }
    } else if (a == "--seconds") {
      if (!r.Value(v, err)) return OptionRead::Bad;
      if (!ParseDouble(v, o.seconds) || o.seconds <= 0) {
        err = "--seconds takes a positive, finite number of seconds, not '" + v + "'";
        return OptionRead::Bad;
      }
    } else {
      return OptionRead::Unknown;
    }
    return OptionRead::Taken;
  };
  if (!ParseCommandLine(args, o, readOwn, error)) return std::nullopt;
  return o;
}

#ifdef __EMSCRIPTEN__
namespace {
// What the page's loop keeps from one animation frame to the next: the browser calls PageFrame
// once a frame and never returns to RunGame's caller, so all of it lives on the heap.
struct PageGame {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<GameWindow> window;
  std::unique_ptr<LogToStream> log;
  std::unique_ptr<AudioSystem> audio;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<detail::WindowFrames> frames;
  uint64_t storedRevision = 0;  // the settings' revision last copied into the browser's storage
};

// clang-format off
// How far ahead of the frame's start it is seen: a display frame on the page's own clock, none on
// its fixed clock (which steps whole frames and draws each at its own moment).
EM_JS(double, PagePresentAhead, (), { return Module.page.presentAhead(); });
// clang-format on

// What the page's tests read of the game (window.procession.state()): the pages shown, the
// run's tally and its clock (the driver's run time, in seconds), as JSON.
std::string PageState() {
  std::ostringstream out;
  out << "{\"pages\":[";
  bool first = true;
  if (UIGame* ui = UIGame::instance.Get()) {
    const std::pair<const char*, const Ref<UIPage>*> pages[] = {{"menu", &ui->pageMenu},
                                                                {"level", &ui->pageLevel},
                                                                {"game", &ui->pageGame},
                                                                {"success", &ui->pageSuccess},
                                                                {"failed", &ui->pageFailed}};
    for (const auto& [name, page] : pages) {
      if (!*page || !(*page)->State()) continue;
      out << (first ? "" : ",") << "\"" << name << "\"";
      first = false;
    }
  }
  out << "]";
  if (GameManager* game = GameManager::instance.Get()) {
    out << ",\"hits\":" << game->BeatsHit << ",\"misses\":" << game->BeatsMiss << ",\"grades\":{";
    for (int g = 0; g < kGradeCount - 1; ++g)  // Miss is never recorded as a grade
      out << (g ? "," : "") << "\"" << GradeName(static_cast<Grade>(g)) << "\":" << game->tally.counts[g];
    out << "}";
  }
  if (FxManager* fx = FxManager::instance.Get()) out << ",\"runTime\":" << fx->Timer();
  out << "}";
  return out.str();
}

void PageFrame(void* arg) {
  PageGame& game = *static_cast<PageGame*>(arg);
  game.frames->Frame(game.window->Seconds() + PagePresentAhead());
#ifndef __EMSCRIPTEN_PTHREADS__
  // No thread decodes the streamed music here: the frame does, after the step that may have
  // started or moved a play, so its first frames are there before the page's next buffer.
  game.audio->FillStreams();
#endif
  // Every save of the settings (progress, scores, options) goes to the browser's storage at once.
  if (Settings::Revision() != game.storedRevision) {
    game.storedRevision = Settings::Revision();
    SyncWebStorage();
  }
}
}  // namespace
#endif

int RunGame(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Program program{"procession", kUsage};
  std::string error;
  auto options = ParseGameArgs(args, error);
  if (!options) {
    err << program.name << ": " << error << "\n";
    return 2;
  }
  std::unique_ptr<Engine> owner;
  if (auto status = StartUp(*options, program, owner, out, err)) return *status;
  Engine& engine = *owner;
  auto window = GameWindow::Open("Procession", options->width, options->height, error);
#ifdef __EMSCRIPTEN__
  if (!window) {
    err << program.name << ": " << error << "\n";
    return 1;
  }
  auto* game = new PageGame();  // lives as long as the page
  game->log = std::make_unique<LogToStream>(err);
  game->audio = std::make_unique<AudioSystem>(AudioSettings::FromSettings());
  game->audio->OpenOutput(engine);
  StartLiveSettings(engine, true, !options->language.empty());
  if (PlayerSettings::Load().fullscreen && !window->SetFullscreen(true))
    Log::Info("fullscreen waits for a press on the page's button");
  ReplayRecorder::SetFinishedSink([](const Replay& replay) {
    if (ReplayWatch::IsWatching()) return;
    const std::filesystem::path folder = ReplayStore::DefaultFolder();
    std::string why;
    if (folder.empty()) return;
    if (!ReplayStore(folder).Save(replay, why))
      Log::Error("replay not kept: " + why);
    else
      SyncWebStorage();
  });
  engine.LoadScene(options->scene);
  RendererOptions drawing = RendererOptions::FromSettings();
#ifndef __EMSCRIPTEN_PTHREADS__
  drawing.threads = 1;  // a page without threads draws on its own thread alone
#endif
  game->renderer = std::make_unique<Renderer>(drawing);
  game->frames = std::make_unique<detail::WindowFrames>(engine, *window, *game->renderer);
  game->storedRevision = Settings::Revision();
  game->engine = std::move(owner);
  game->window = std::move(window);
  // The browser's animation frames from here on; this call never returns.
  emscripten_set_main_loop_arg(&PageFrame, game, 0, true);
  return 0;
#else
  if (!window) {
    err << program.name << ": " << error << "; procession-headless runs scenes without a window\n";
    return 1;
  }
  LogToStream log(err);
  // The sound card when there is one; otherwise the null device, which says so once in the log.
  AudioSystem audio(AudioSettings::FromSettings());
  audio.OpenOutput(engine);
  // The volumes and the language now and whenever the options change them.
  StartLiveSettings(engine, true, !options->language.empty());
  if (PlayerSettings::Load().fullscreen && !window->SetFullscreen(true))
    Log::Warning("the window cannot go fullscreen here");
  // Every finished or failed run of the game scene is kept with the player's replays.
  ReplayRecorder::SetFinishedSink([](const Replay& replay) {
    if (ReplayWatch::IsWatching()) return;  // a watched run is the kept one played again
    const std::filesystem::path folder = ReplayStore::DefaultFolder();
    std::string why;
    if (!folder.empty() && !ReplayStore(folder).Save(replay, why)) Log::Error("replay not kept: " + why);
  });
  engine.LoadScene(options->scene);

  Renderer renderer(RendererOptions::FromSettings());
  detail::RunWindowLoop(engine, *window, renderer, options->seconds);
  ReplayRecorder::SetFinishedSink(nullptr);
  return 0;
#endif
}

}  // namespace procession

#ifdef __EMSCRIPTEN__
extern "C" EMSCRIPTEN_KEEPALIVE const char* procession_web_state() {
  static std::string state;  // valid until the next call
  state = procession::PageState();
  return state.c_str();
}
#endif
