// Measures how far the window's stamp of a key press lies from the press. The game's own window
// loop runs a scene in a window on the X display; a second thread, on a connection of its own,
// presses and releases F through the XTest extension at random moments (so at random phases of
// the frames), reading the window's clock just before each request leaves. The loop's watcher
// collects the stamps the window gave the presses; the program prints the distribution of stamp
// minus press. Usage: press_timing [--presses N] [--scene NAME]; needs DISPLAY (Xvfb will do).
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/game_runner.h"
#include "bench/percentile.h"
#include "platform/canvas/renderer.h"
#include "platform/core/engine.h"
#include "platform/sdl/window.h"

// Last: Xlib's macros (None, Bool, KeyPress ...) would clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace procession {
namespace {

using detail::Percentile;

struct Options {
  int presses = 400;
  std::string scene = "tween-gallery";
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--presses" && i + 1 < argc) {
      o.presses = std::atoi(argv[++i]);
      if (o.presses < 1) return false;
    } else if (a == "--scene" && i + 1 < argc) {
      o.scene = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

// Presses F `count` times, 60 to 140 ms apart, each held 20 ms. `pressed` gets each press's moment
// on the window's clock, taken just before the request is sent.
void Press(const GameWindow& window, int count, int x, int y, std::vector<double>& pressed, std::mutex& lock,
           std::atomic<bool>& done) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "press_timing: cannot open the X display for the presses\n");
    done = true;
    return;
  }
  // Keys go to the window under the pointer while nothing holds the focus (a bare Xvfb).
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSync(display, False);
  const KeyCode f = XKeysymToKeycode(display, XK_f);
  std::mt19937 random(20270102);
  std::uniform_real_distribution<double> gap(0.060, 0.140);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the window settles
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_for(std::chrono::duration<double>(gap(random)));
    const double at = window.Seconds();
    XTestFakeKeyEvent(display, f, True, CurrentTime);
    XFlush(display);
    {
      std::lock_guard<std::mutex> hold(lock);
      pressed.push_back(at);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XTestFakeKeyEvent(display, f, False, CurrentTime);
    XFlush(display);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last press reaches the loop
  XCloseDisplay(display);
  done = true;
}

int Run(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: press_timing [--presses N] [--scene NAME]  (N a positive whole number)\n");
    return 2;
  }
  if (!XInitThreads()) return 1;
  CommonOptions common;
  common.scene = options.scene;
  const Program program{"press_timing", ""};
  std::unique_ptr<Engine> owner;
  if (auto status = StartUp(common, program, owner, std::cout, std::cerr)) return *status;
  Engine& engine = *owner;
  std::string error;
  auto window = GameWindow::Open("press timing", 540, 960, error);
  if (!window) {
    std::fprintf(stderr, "press_timing: %s\n", error.c_str());
    return 1;
  }
  engine.LoadScene(options.scene);
  int x = 0, y = 0, w = 0, h = 0;
  SDL_Window* sdl = SDL_GetWindowFromID(window->Id());
  SDL_GetWindowPosition(sdl, &x, &y);
  SDL_GetWindowSize(sdl, &w, &h);

  std::vector<double> pressed, stamped;
  std::mutex lock;
  std::atomic<bool> done{false};
  std::thread presser(Press, std::cref(*window), options.presses, x + w / 2, y + h / 2, std::ref(pressed),
                      std::ref(lock), std::ref(done));
  Renderer renderer;
  int64_t frames = 0;
  detail::RunWindowLoop(engine, *window, renderer, 0, [&](const detail::LoopFrame& pass) {
    ++frames;
    if (pass.input)
      for (const InputEvent& e : *pass.input)
        if (e.kind == InputEvent::Kind::KeyDown && e.key == 'f') stamped.push_back(e.time);
    if (done) {
      SDL_Event quit{.type = SDL_QUIT};
      SDL_PushEvent(&quit);
    }
  });
  presser.join();
  const double seconds = window->Seconds();

  if (pressed.size() != stamped.size() || pressed.empty()) {
    std::fprintf(stderr, "press_timing: %zu presses sent, %zu seen by the window\n", pressed.size(), stamped.size());
    return 1;
  }
  std::vector<double> late;
  size_t worst = 0;
  for (size_t i = 0; i < pressed.size(); ++i) {
    late.push_back((stamped[i] - pressed[i]) * 1000);
    if (std::abs(late[i]) > std::abs(late[worst])) worst = i;
  }
  const double worstLate = late[worst];
  std::sort(late.begin(), late.end());
  double sum = 0;
  for (double d : late) sum += d;
  const auto within = std::count_if(late.begin(), late.end(), [](double d) { return d >= 0 && d <= 1.5; });
  std::printf("%zu presses, %.1f frames a second; stamp minus press, ms:\n", late.size(),
              static_cast<double>(frames) / seconds);
  std::printf("  min %.3f  p1 %.3f  p50 %.3f  mean %.3f  p90 %.3f  p99 %.3f  max %.3f\n", late.front(),
              Percentile(late, 1), Percentile(late, 50), sum / static_cast<double>(late.size()), Percentile(late, 90),
              Percentile(late, 99), late.back());
  std::printf("  farthest: press %zu of %zu, %.3f ms\n", worst + 1, late.size(), worstLate);
  std::printf("  within 0 to 1.5 ms: %.1f %%\n",
              100.0 * static_cast<double>(within) / static_cast<double>(late.size()));
  return 0;
}

}  // namespace
}  // namespace procession

int main(int argc, char** argv) { return procession::Run(argc, argv); }
