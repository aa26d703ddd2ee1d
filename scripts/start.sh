#!/usr/bin/env bash
# Sets up what is missing, builds Procession and starts it. Arguments go to the game.
# With a display the game window opens; without one the headless runner takes the arguments
# (and, given none, autoplays the first level of "SC Main" and prints its result).
# The build is quiet: one line and its time, or, when it fails, its errors in full (the whole
# output is kept in build/default/start-build.log).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
log=build/default/start-build.log
mkdir -p build/default
printf 'building… '
started=$SECONDS
if ! { cmake --preset default && cmake --build --preset default --target procession-headless procession procession-author; } >"$log" 2>&1; then
  echo "failed:"
  # Everything but the build tool's progress lines: the errors, with the warnings around them.
  grep -Ev '^\[[0-9]+/[0-9]+\] ' "$log" >&2 || true
  echo "(the whole output: $log)" >&2
  exit 1
fi
echo "done in $((SECONDS - started)) s"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${SDL_VIDEODRIVER:-}" ]; then
  exec ./build/default/app/procession "$@"
fi
if [ $# -eq 0 ]; then
  exec ./build/default/app/procession-headless --scene "SC Main" --autoplay --level 1
fi
exec ./build/default/app/procession-headless "$@"
