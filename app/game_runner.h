#pragma once
// The game window: loads a registered scene, steps it on the fixed step against the real clock and
// draws every frame into a desktop window until the window is closed.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/core/engine.h"
#include "platform/core/input_event.h"

namespace procession {

class GameWindow;
class CrossFadeDrawer;
class PixelBuffer;
class Renderer;

struct GameOptions : CommonOptions {
  GameOptions() { scene = "SC Main"; }
  int width = 540;
  int height = 960;
  double seconds = 0;  // 0: until the window is closed
};

// Parses the command line (without the program name). On bad input returns nothing and writes
// one line naming the problem to `error`.
std::optional<GameOptions> ParseGameArgs(const std::vector<std::string>& args, std::string& error);

namespace detail {
// One display frame of the window's loop. The frame's input is posted with the window clock's own
// stamps (less the real time given up after stalls), pointer positions turned from pixels into
// canvas units, and the engine is stepped on the fixed step up to `now`: each press lands in the
// step its moment falls in, not at the frame. At most kMaxCatchUp seconds are caught up; a longer
// stall is added to `skipped` and never replayed.
inline constexpr double kMaxCatchUp = 0.25;
void AdvanceFrame(Engine& engine, const std::vector<InputEvent>& events, double now, int width, int height,
                  double& skipped);

// One pass of the window's loop, as told to a watcher once the pass has stepped the engine and
// drawn or skipped its frame.
struct LoopFrame {
  int64_t index = 0;   // 0 for the first pass
  bool drawn = false;  // the window shows the scene as this pass left it (not minimised or hidden)
  // The picture was handed to the window: it changed, or the window lost the one it showed. A
  // picture that cannot have changed is neither drawn nor presented again.
  bool presented = false;
  // The input the pass posted, as the window stamped it (on its clock); valid during the call.
  const std::vector<InputEvent>* input = nullptr;
};
using LoopWatcher = std::function<void(const LoopFrame&)>;

// The game's frames in a window, one call a frame: a call polls the window, posts its input,
// advances the engine to `presentAt` (the moment on the window's clock at which this frame is
// expected on the screen, so the picture shows the scene as it is when seen), draws the scene
// unless the window is minimised or hidden, and presents it. A scene whose picture cannot have
// changed since the last frame (Renderer::Redraw) is not drawn again, nor presented unless the
// window lost what it showed: an idle page costs the walk over its scene, not its pixels. It never waits: the desktop
// loop (RunWindowLoop) waits between frames, and a host that owns the loop (a browser's animation frames) calls it once
// a frame. An unseen window still steps its scene; only the window's own pause (focus lost, minimised) holds the game
// and its sound. A press that comes while a frame is being drawn lies before that frame's present time, which the
// engine has reached already: it is delivered at the next step, at most one frame's drawing late.
class WindowFrames {
 public:
  WindowFrames(Engine& engine, GameWindow& window, Renderer& renderer);
  ~WindowFrames();
  WindowFrames(const WindowFrames&) = delete;
  WindowFrames& operator=(const WindowFrames&) = delete;
  // One frame. False, with nothing advanced or drawn, once the window is asked to close.
  bool Frame(double presentAt);
  // The frame the last call made; its input stays valid until the next call.
  const LoopFrame& Last() const { return last_; }

 private:
  Engine& engine_;
  GameWindow& window_;
  Renderer& renderer_;
  std::unique_ptr<PixelBuffer> frame_;
  std::unique_ptr<CrossFadeDrawer> drawer_;  // draws through the renderer; blends cross-faded cuts
  std::vector<InputEvent> events_;
  double skipped_ = 0;  // real seconds given up after stalls: window clock minus engine clock
  int64_t frames_ = 0;
  bool shown_ = false;             // the last pass left its picture on a visible window
  uint64_t settingsRevision_ = 0;  // the settings' revision the window's fullscreen last followed
  LoopFrame last_;
};

// When the desktop loop starts each frame and when that frame will be on the screen. Frames start
// `period` apart; a frame shows once it is drawn and presented, so its present time is its start
// plus the time recent frames took from start to present. A frame presented after the next one
// was due starts the next one at once and the rhythm from there: a stall is not caught up.
class FramePacer {
 public:
  FramePacer(double period, double firstStart) : period_(period), next_(firstStart) {}
  double NextStart() const { return next_; }
  // The present time of the frame that starts at `started` (which may come a little early).
  double PresentAt(double started) const { return std::max(started, next_) + work_; }
  // The frame begun at `started` was presented at `presented`: learns the frames' work and
  // schedules the next.
  void Presented(double started, double presented);

 private:
  double period_, next_;
  double work_ = 0;  // seconds from a frame's start to its present, smoothed over the last few
  bool measured_ = false;
};

// The window's loop over the engine's scene, a frame of WindowFrames every sixtieth of a second:
// between frames it waits for the window's events, which are stamped as they come, and each frame
// is advanced to its present time as FramePacer expects it. Ends when the window is closed or,
// with `seconds` > 0, that many seconds after it opened. `watch`, when set, hears every pass
// before the next begins.
#ifndef __EMSCRIPTEN__
void RunWindowLoop(Engine& engine, GameWindow& window, Renderer& renderer, double seconds,
                   const LoopWatcher& watch = {});
#endif
}  // namespace detail

// Runs the whole program; returns the exit status (1 when no window can be opened, 2 on bad
// input). The log goes to `err`. In the browser the page's animation frames drive the window
// instead of RunWindowLoop: the call hands the game to them and does not return.
int RunGame(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace procession
