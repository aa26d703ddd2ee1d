#pragma once
// The game window: loads a registered scene, steps it on the fixed step against the real clock and
// draws every frame into a desktop window until the window is closed.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/engine.h"
#include "platform/input_event.h"

namespace procession {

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
}  // namespace detail

// Runs the whole program; returns the exit status (1 when no window can be opened, 2 on bad
// input). The log goes to `err`.
int RunGame(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace procession
