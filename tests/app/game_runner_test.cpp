#include "app/game_runner.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "app/player_settings.h"
#include "app/scenes/dance_run_demo.h"
#include "dance/ui_dance_button_area.h"
#include "dance/ui_trail_beat.h"
#include "platform/audio/application.h"
#include "platform/canvas/renderer.h"
#include "platform/canvas/ui.h"
#include "platform/sdl/window.h"
#include "screens/ui_game.h"
#include "support/scene_fixture.h"

namespace procession {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

Outcome Invoke(std::vector<std::string> args) {
  std::ostringstream out, err;
  int status = RunGame(args, out, err);
  return {status, out.str(), err.str()};
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(GameRunner, BadInputExitsNonZeroWithOneClearLine) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // clang-format off
  const Case cases[] = {
      {{"--scene", "nowhere"}, "unknown scene 'nowhere'"},
      {{"--size", "540"}, "--size takes WIDTHxHEIGHT"},
      {{"--size", "540x0"}, "--size takes WIDTHxHEIGHT"},
      {{"--size", "99999x960"}, "--size takes WIDTHxHEIGHT"},
      {{"--seconds", "0"}, "--seconds takes a positive"},
      {{"--seconds", "nan"}, "--seconds takes a positive"},
      {{"--scene"}, "--scene needs a value"},
      {{"--fullscreen"}, "unknown option '--fullscreen'"},
      {{"--version=2"}, "--version takes no value"},
      {{"--settings", ""}, "--settings takes a file path"},
      {{"--assets", "/no/such/folder"}, "--assets takes an existing folder"},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto r = Invoke(c.args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(GameRunner, HelpAndVersion) {
  auto help = Invoke({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--scene NAME"), std::string::npos);
  EXPECT_NE(help.out.find("default \"SC Main\""), std::string::npos);
  auto version = Invoke({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("procession ", 0), 0u);
}

TEST(GameRunner, PlaysTheSceneInAWindowUntilItsTimeIsUp) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  auto r = Invoke({"--seconds=0.2", "--size=54x96", "--scene=metronome"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.find("error"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

TEST(GameRunner, WithoutADisplayExitsNonZeroWithOneClearLine) {
  for (const char* name : {"no-such-driver", ""}) {
    ScopedEnv driver("SDL_VIDEODRIVER", name);
    ScopedEnv x("DISPLAY", "");
    ScopedEnv wayland("WAYLAND_DISPLAY", "");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    auto r = Invoke({"--seconds", "0.2"});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_NE(r.err.find("no display to open a window on"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// The window's loop over a registered scene, on an engine of its own.
using GameRunnerFrame = testing::SceneFixture;
using GameRunnerLoop = testing::SceneFixture;

// The window's loop at 60 frames a second over the dance run demo: a key pressed between two frames
// is judged on the marker's placement at the press, within one logic step, not at a frame's edge.
TEST_F(GameRunnerFrame, APressBetweenFramesIsJudgedAtItsOwnMoment) {
  ASSERT_TRUE(engine.LoadScene(kDanceRunDemoScene));
  const auto& beats = UIGame::instance->areaDanceButton->trailBeats;

  constexpr double kFrame = 1.0 / 60;
  double now = 0, skipped = 0;
  const std::vector<InputEvent> none;
  while (beats.empty()) detail::AdvanceFrame(engine, none, now += kFrame, 540, 960, skipped);
  const UITrailBeat& marker = *beats.front();
  ASSERT_EQ(marker.pos, UITrailBeat::PosType::L);
  // Best placed (trail percent 1) trailTime after its spawn, on the scale-1 clock.
  const double best = engine.RealNow() - marker.TrailTimer() + marker.trailTime;
  // Frames end a third of a frame before the best moment, so the press falls inside the next one.
  while (now + kFrame < best - kFrame / 3) detail::AdvanceFrame(engine, none, now += kFrame, 540, 960, skipped);
  detail::AdvanceFrame(engine, none, now = best - kFrame / 3, 540, 960, skipped);
  ASSERT_FALSE(marker.Hitted());

  float judged = -1;
  const int hook = engine.AddEndOfStepHook([&] {
    if (judged < 0 && marker.Hitted()) judged = marker.trailPercent;
  });
  InputEvent press;
  press.kind = InputEvent::Kind::KeyDown;
  press.key = 'f';
  press.time = best;
  detail::AdvanceFrame(engine, {press}, now + kFrame, 540, 960, skipped);
  engine.RemoveEndOfStepHook(hook);
  ASSERT_TRUE(marker.Hitted());
  const double stepPercent = Engine::kFixedStep / marker.trailTime;
  const double framePercent = kFrame / 3 / marker.trailTime;
  EXPECT_NEAR(judged, 1, 1.5 * stepPercent);
  EXPECT_GT(framePercent, 5 * stepPercent) << "judging at the frame would be told apart";
}

// A watched replay sets the engine's clocks to its own moment, behind or ahead of the window's: the
// loop goes on stepping at once either way, without racing to catch up or standing still.
TEST_F(GameRunnerFrame, ClocksSetBehindOrAheadOfTheWindowStepOnFromTheNextFrame) {
  ASSERT_TRUE(engine.LoadScene("metronome"));
  constexpr double kFrame = 1.0 / 64;
  double now = 100, skipped = 0;
  const std::vector<InputEvent> none;
  detail::AdvanceFrame(engine, none, now, 540, 960, skipped);
  for (double moment : {2.0, 500.0}) {
    SCOPED_TRACE(moment);
    ASSERT_TRUE(engine.SetClocks(moment, moment));
    detail::AdvanceFrame(engine, none, now += kFrame, 540, 960, skipped);
    const uint64_t frames = engine.FrameCount();
    detail::AdvanceFrame(engine, none, now += kFrame, 540, 960, skipped);
    EXPECT_EQ(engine.FrameCount() - frames, 16u);  // one frame's worth of steps
    EXPECT_LT(std::abs(engine.RealNow() - moment), 2 * detail::kMaxCatchUp);
  }
}

// One call of the frame function on the dummy display: it polls the window and posts what it
// gives, steps the engine to the present time it is handed, draws and presents one frame, and
// returns without waiting for that time to come.
TEST_F(GameRunnerFrame, OneCallPollsAdvancesToThePresentTimeDrawsAndPresentsWithoutWaiting) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  ASSERT_TRUE(engine.LoadScene("metronome"));
  std::string error;
  auto window = GameWindow::Open("test", 54, 96, error);
  ASSERT_NE(window, nullptr) << error;
  Renderer renderer;
  detail::WindowFrames frames(engine, *window, renderer);
  const double first = window->Seconds();
  ASSERT_TRUE(frames.Frame(first));
  EXPECT_EQ(frames.Last().index, 0);
  EXPECT_TRUE(frames.Last().presented) << "the first picture is presented";
  EXPECT_EQ(window->FramesPresented(), 1);
  const double realBefore = engine.RealNow();
  const int64_t presentedBefore = window->FramesPresented();

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_f;
  const double pressed = window->Seconds();
  ASSERT_EQ(SDL_PushEvent(&key), 1) << SDL_GetError();
  const double presentAt = window->Seconds() + 0.1;
  ASSERT_TRUE(frames.Frame(presentAt));
  EXPECT_LT(window->Seconds(), presentAt) << "the frame did not wait for its present time";

  const detail::LoopFrame& pass = frames.Last();
  EXPECT_EQ(pass.index, 1);
  ASSERT_NE(pass.input, nullptr);
  ASSERT_EQ(pass.input->size(), 1u);
  EXPECT_EQ(pass.input->front().key, 'f');
  EXPECT_NEAR(pass.input->front().time, pressed, 0.004) << "stamped when pressed, not at the frame";
  EXPECT_NEAR(engine.RealNow() - realBefore, presentAt - first, 2 * Engine::kFixedStep)
      << "stepped to the present time";
  EXPECT_TRUE(pass.drawn);
  // The metronome's picture may not have changed; the next test looks at that.
  const int64_t presentedAfter = presentedBefore + (pass.presented ? 1 : 0);
  EXPECT_EQ(window->FramesPresented(), presentedAfter);

  SDL_Event quit{.type = SDL_QUIT};
  ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
  const double realAtClose = engine.RealNow();
  EXPECT_FALSE(frames.Frame(presentAt + 0.05));
  EXPECT_EQ(engine.RealNow(), realAtClose) << "a closed window's frame advances nothing";
  EXPECT_EQ(window->FramesPresented(), presentedAfter) << "and presents nothing";
}

// A still page on the dummy display: once shown, its unchanged picture is neither drawn nor
// presented again, until the scene changes what is drawn or the window loses what it shows.
TEST_F(GameRunnerFrame, AnUnchangedPictureIsPresentedAgainOnlyWhenTheWindowLostIt) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  SceneObject& canvas = engine.CreateObject("Canvas");
  canvas.AddComponent<procession::Canvas>();
  canvas.AddComponent<LayoutRect>();
  SceneObject& box = engine.CreateObject("Box", &canvas);
  box.AddComponent<LayoutRect>().SetSizeDelta({400, 400});
  auto& image = box.AddComponent<UIImage>();
  std::string error;
  auto window = GameWindow::Open("test", 54, 96, error);
  ASSERT_NE(window, nullptr) << error;
  Renderer renderer;
  detail::WindowFrames frames(engine, *window, renderer);
  auto pass = [&, at = window->Seconds()]() mutable {
    const int64_t before = window->FramesPresented();
    EXPECT_TRUE(frames.Frame(at += 1.0 / 60));
    EXPECT_TRUE(frames.Last().drawn);
    EXPECT_EQ(window->FramesPresented() - before, frames.Last().presented ? 1 : 0);
    return frames.Last().presented;
  };
  EXPECT_TRUE(pass()) << "the first picture";
  EXPECT_FALSE(pass()) << "nothing changed";
  EXPECT_FALSE(pass());
  image.SetColor({0, 1, 0, 1});
  EXPECT_TRUE(pass()) << "a colour changed";
  EXPECT_FALSE(pass());
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.windowID = window->Id();
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  ASSERT_EQ(SDL_PushEvent(&exposed), 1) << SDL_GetError();
  EXPECT_TRUE(pass()) << "the window was exposed: the same picture again";
  EXPECT_FALSE(pass());
}

// The options page stores Fullscreen; the window follows at its next frame, and F11's own store
// leaves the two agreeing.
TEST_F(GameRunnerFrame, TheWindowFollowsTheStoredFullscreenAtTheNextFrame) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  ASSERT_TRUE(engine.LoadScene("metronome"));
  std::string error;
  auto window = GameWindow::Open("test", 54, 96, error);
  ASSERT_NE(window, nullptr) << error;
  Renderer renderer;
  detail::WindowFrames frames(engine, *window, renderer);
  ASSERT_TRUE(frames.Frame(window->Seconds()));
  EXPECT_FALSE(window->Fullscreen());
  ASSERT_TRUE(PlayerSettings::StoreFullscreen(true));
  ASSERT_TRUE(frames.Frame(window->Seconds()));
  EXPECT_TRUE(window->Fullscreen());
  ASSERT_TRUE(PlayerSettings::StoreFullscreen(false));
  ASSERT_TRUE(frames.Frame(window->Seconds()));
  EXPECT_FALSE(window->Fullscreen());
}

// Frames 1/60 s apart that take 4 ms each from start to present, one that takes 30 ms, and the
// rhythm after it.
TEST(FramePacer, StartsFramesAPeriodApartAndExpectsEachOnScreenItsWorkAfterItsStart) {
  constexpr double kPeriod = 1.0 / 60;
  detail::FramePacer pacer(kPeriod, 1.0);
  EXPECT_DOUBLE_EQ(pacer.NextStart(), 1.0);
  EXPECT_DOUBLE_EQ(pacer.PresentAt(1.0), 1.0) << "nothing measured yet";
  pacer.Presented(1.0, 1.004);
  EXPECT_DOUBLE_EQ(pacer.NextStart(), 1.0 + kPeriod);
  EXPECT_NEAR(pacer.PresentAt(1.0 + kPeriod), 1.0 + kPeriod + 0.004, 1e-9);
  EXPECT_NEAR(pacer.PresentAt(1.0 + kPeriod - 0.0005), 1.0 + kPeriod + 0.004, 1e-9)
      << "a frame begun a little early is still expected on its schedule";
  for (int i = 1; i < 20; ++i) pacer.Presented(1.0 + i * kPeriod, 1.0 + i * kPeriod + 0.004);
  EXPECT_NEAR(pacer.NextStart(), 1.0 + 20 * kPeriod, 1e-9);

  // A frame presented after the next one was due: the next starts at once, the rhythm from there.
  const double slowStart = pacer.NextStart();
  pacer.Presented(slowStart, slowStart + 0.030);
  EXPECT_DOUBLE_EQ(pacer.NextStart(), slowStart + 0.030);
  const double smoothed = pacer.PresentAt(pacer.NextStart()) - pacer.NextStart();
  EXPECT_GT(smoothed, 0.004) << "the long frame raises the expected work";
  EXPECT_LT(smoothed, 0.030) << "but one frame does not set it";
  pacer.Presented(slowStart + 0.030, slowStart + 0.034);
  EXPECT_NEAR(pacer.NextStart(), slowStart + 0.030 + kPeriod, 1e-9);
}

// The window's loop on the dummy display, six passes in each state. The dummy display hides and
// shows a window for real but cannot minimise one, so minimising and restoring come as the window
// events the desktop would send.
TEST_F(GameRunnerLoop, DrawsNothingWhileHiddenOrMinimisedAndTheSceneRunsOn) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  ASSERT_TRUE(engine.LoadScene("metronome"));
  std::string error;
  auto window = GameWindow::Open("test", 54, 96, error);
  ASSERT_NE(window, nullptr) << error;
  SDL_Window* sdl = SDL_GetWindowFromID(window->Id());
  ASSERT_NE(sdl, nullptr);
  auto send = [&](SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window->Id();
    e.window.event = static_cast<Uint8>(what);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  };

  enum Phase { kShown, kHidden, kShownAgain, kMinimised, kRestored, kPhases };
  constexpr int kPasses = 6;
  struct Seen {
    bool drawn, presentedThisPass;
    int64_t presented;
    double gameTime, realTime;
    bool paused;
  };
  std::vector<Seen> seen;
  Renderer renderer;
  constexpr double kAtMost = 20;  // seconds: the loop ends even if the close never comes
  detail::RunWindowLoop(engine, *window, renderer, kAtMost, [&](const detail::LoopFrame& pass) {
    seen.push_back(
        {pass.drawn, pass.presented, window->FramesPresented(), engine.Now(), engine.RealNow(), Application::Paused()});
    if ((pass.index + 1) % kPasses != 0) return;
    switch ((pass.index + 1) / kPasses) {
      case kHidden: SDL_HideWindow(sdl); break;
      case kShownAgain: SDL_ShowWindow(sdl); break;
      case kMinimised: send(SDL_WINDOWEVENT_MINIMIZED); break;
      case kRestored:
        send(SDL_WINDOWEVENT_RESTORED);
        send(SDL_WINDOWEVENT_FOCUS_GAINED);
        break;
      default: {
        SDL_Event quit{.type = SDL_QUIT};
        ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
      }
    }
  });
  Application::SetPaused(false);

  ASSERT_EQ(seen.size(), size_t{kPhases * kPasses}) << "the loop ends at the close that follows the last pass";
  for (size_t i = 0; i < seen.size(); ++i) {
    const Phase phase = static_cast<Phase>(i / kPasses);
    const bool shows = phase != kHidden && phase != kMinimised;
    EXPECT_EQ(seen[i].drawn, shows) << "pass " << i;
    // A window seen again gets its picture at once; after that only a change is presented.
    const int64_t presented = seen[i].presented - (i ? seen[i - 1].presented : 0);
    EXPECT_EQ(presented, seen[i].presentedThisPass ? 1 : 0) << "pass " << i;
    if (i % kPasses == 0 || !shows) {
      EXPECT_EQ(presented, shows ? 1 : 0) << "pass " << i;
    }
    EXPECT_EQ(seen[i].paused, phase == kMinimised) << "pass " << i << ": only minimising pauses the game";
  }
  // Across each unseen phase (five passes of about a sixtieth of a second) the engine stepped on:
  // hidden, the game itself ran on, so the run and its music do not stop; minimised, the real-time
  // clock did while the game stood paused.
  const auto across = [&](Phase phase, double Seen::*clock) {
    return seen[(phase + 1) * kPasses - 1].*clock - seen[phase * kPasses].*clock;
  };
  EXPECT_GT(across(kHidden, &Seen::gameTime), 0.05);
  EXPECT_GT(across(kMinimised, &Seen::realTime), 0.05);
  EXPECT_EQ(across(kMinimised, &Seen::gameTime), 0);
}

}  // namespace
}  // namespace procession
