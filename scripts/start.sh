#!/usr/bin/env bash
# Sets up what is missing, builds Procession and starts it. Arguments go to the game.
# With a display the game window opens; without one the headless runner takes the arguments
# (and, given none, autoplays the first level of "SC Main" and prints its result).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target procession-headless procession
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${SDL_VIDEODRIVER:-}" ]; then
  exec ./build/default/app/procession "$@"
fi
if [ $# -eq 0 ]; then
  exec ./build/default/app/procession-headless --scene "SC Main" --autoplay --level 1
fi
exec ./build/default/app/procession-headless "$@"
