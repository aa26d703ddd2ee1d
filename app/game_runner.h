#pragma once
// The game window: loads a registered scene, steps it on the fixed step against the real clock and
// draws every frame into a desktop window until the window is closed.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/core/engine.h"
#include "platform/core/input_event.h"

namespace procession {

class GameWindow;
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
  bool drawn = false;  // the scene was drawn and handed to the window
};
using LoopWatcher = std::function<void(const LoopFrame&)>;
// The window's loop over the engine's scene, about 60 passes a second: polls the window, steps the
// engine up to the window's clock and draws a frame unless the window is minimised or hidden. An
// unseen window still steps its scene; only the window's own pause (focus lost, minimised) holds
// the game and its sound. Ends when the window is closed or, with `seconds` > 0, that many seconds
// after it opened. `watch`, when set, hears every pass before the next begins.
void RunWindowLoop(Engine& engine, GameWindow& window, Renderer& renderer, double seconds,
                   const LoopWatcher& watch = {});
}  // namespace detail

// Runs the whole program; returns the exit status (1 when no window can be opened, 2 on bad
// input). The log goes to `err`.
int RunGame(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace procession
