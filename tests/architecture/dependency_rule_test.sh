#!/usr/bin/env bash
# The dependency rule must fail on every kind of breach: builds a small tree that keeps the rule,
# checks that it passes, then injects one breach at a time and checks that the rule fails naming it.
set -uo pipefail
rule=$(cd "$(dirname "$0")" && pwd)/dependency_rule.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

put() {  # put FILE LINE...: writes a C++ file of include lines
  local f=$1
  shift
  mkdir -p "$(dirname "$f")"
  printf '%s\n' "$@" >"$f"
}

base() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  cd "$work/tree" || exit 2
  git init -q .
  put platform/core/engine.h '#pragma once' '#include <vector>'
  put platform/core/internal/engine_internal.h '#pragma once'
  put platform/core/engine.cpp '#include "platform/core/engine.h"' '#include "platform/core/internal/engine_internal.h"'
  put platform/io/settings.cpp '#include "platform/core/engine.h"' '#include <nlohmann/json.hpp>'
  put platform/audio/internal/audio_core.h '#pragma once' '#include "platform/io/settings.h"'
  put platform/canvas/ui.cpp '#include "platform/motion/tweening.h"' '#include "platform/core/internal/engine_internal.h"'
  put platform/sdl/window.cpp '#include <SDL.h>' '#include "platform/audio/internal/audio_core.h"' '#include "platform/canvas/ui.h"'
  put dance/fx_manager.cpp '#include "dance/fx_manager.h"' '#include "platform/canvas/ui.h"' '#include <string>'
  put platform/web/window.cpp '#include "platform/web/window.h"' '#include "platform/audio/internal/audio_core.h"' '#include "platform/canvas/ui.h"'
  put app/main.cpp '#include "platform/sdl/window.h"' '#include <nlohmann/json.hpp>'
  put tests/platform/audio/audio_core_test.cpp '#include "platform/audio/internal/audio_core.h"'
  put compat/web/float_chars.h '#pragma once' '#include <charconv>'
  put tests/compat/web/float_chars_test.cpp '#include "compat/web/float_chars.h"'
  git add -A
}

failures=0
check() {  # check NAME EXPECTED_STATUS EXPECTED_TEXT
  local out status
  git add -A
  out=$(bash "$rule" "$work/tree" 2>&1)
  status=$?
  if [ "$status" -ne "$2" ] || ! grep -qF -- "$3" <<<"$out"; then
    echo "FAIL $1: status $status, expected $2 with \"$3\"; the rule said:"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}

base
check "a tree that keeps the rule" 0 "dependency rule holds"

# name | file | include line | text the breach line must carry
while IFS='|' read -r name file line text; do
  base
  echo "$line" >>"$file"
  check "$name" 1 "$text"
done <<'EOF'
core uses a module after it|platform/core/engine.cpp|#include "platform/io/settings.h"|the core module may use no other module
canvas uses a sibling it may not use|platform/canvas/ui.cpp|#include "platform/audio/audio.h"|the canvas module may use core io motion
io uses an internal header of a module after it|platform/io/settings.cpp|#include "platform/audio/internal/audio_core.h"|the io module may use core
a module other than sdl includes SDL|platform/audio/internal/audio_core.h|#include <SDL.h>|only platform/sdl/ includes SDL
a module includes a game folder|platform/canvas/ui.cpp|#include "dance/fx_manager.h"|platform/ includes nothing above it
a module includes the app|platform/io/settings.cpp|#include "app/scenes.h"|platform/ includes nothing above it
a module includes a platform header outside every module|platform/io/settings.cpp|#include "platform/engine.h"|platform headers live in a module folder
game code includes the SDL backends|dance/fx_manager.cpp|#include "platform/sdl/window.h"|game code includes the platform's public headers only
game code includes the browser's backends|dance/fx_manager.cpp|#include "platform/web/window.h"|game code includes the platform's public headers only
a module includes the browser's backends|platform/canvas/ui.cpp|#include "platform/web/window.h"|the canvas module may use core io motion
game code includes an internal header|dance/fx_manager.cpp|#include "platform/core/internal/engine_internal.h"|game code includes the platform's public headers only
game code includes a third-party header|dance/fx_manager.cpp|#include <SDL.h>|game code includes no third-party header
game code includes an app header|dance/fx_manager.cpp|#include "app/scenes.h"|game code includes platform/MODULE/*.h
the app includes an internal header|app/main.cpp|#include "platform/audio/internal/audio_core.h"|internal headers stay inside the platform layer
the app includes a web toolchain shim by its path|app/main.cpp|#include "compat/web/float_chars.h"|compat/web/ is reached through the standard headers' names
a module includes a web toolchain shim by its path|platform/io/settings.cpp|#include "compat/web/float_chars.h"|compat/web/ is reached through the standard headers' names
EOF

base
put platform/loose.cpp '#include "platform/core/engine.h"'
check "a platform file outside every module folder" 1 "every platform file lives in a module folder"

if [ "$failures" -gt 0 ]; then
  echo "$failures case(s) of the dependency rule went wrong"
  exit 1
fi
echo "the dependency rule fails on every kind of breach"
