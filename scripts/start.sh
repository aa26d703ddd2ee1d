#!/usr/bin/env bash
# Sets up what is missing, builds Procession and starts it. Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target procession-headless procession
exec ./build/default/app/procession-headless "${@:---help}"
