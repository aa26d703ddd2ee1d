#!/usr/bin/env bash
# The same game on both builds: the web build's headless runner, run under node, prints result texts
# identical to the desktop build's for every level of "SC Main", autoplayed perfectly and at 0.8
# with a fixed seed, and leaves the same settings file.
#   headless_parity.sh DESKTOP_HEADLESS WEB_HEADLESS_JS
set -uo pipefail
native=${1:?usage: headless_parity.sh DESKTOP_HEADLESS WEB_HEADLESS_JS}
web=${2:?usage: headless_parity.sh DESKTOP_HEADLESS WEB_HEADLESS_JS}
for f in "$native" "$web"; do
  if ! [ -f "$f" ]; then
    echo "headless_parity: $f is missing (build the default and the web presets first)" >&2
    exit 2
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

failures=0
runs=0
# Two series, each playing the levels in order on settings of its own, as a player unlocks them:
# perfectly (the default seed) and at 0.8 with seed 7. The settings each series leaves (progress,
# scores) must come out the same too.
for play in "1" "0.8 --seed 7"; do
  read -r -a playArgs <<<"--autoplay $play"
  series=$(echo "$play" | tr -c 'a-z0-9.\n' '_')
  mkdir -p "$work/native" "$work/web"
  for level in 1 2 3 4; do
    name="level $level, ${playArgs[*]}"
    args=(--scene "SC Main" "${playArgs[@]}" --level "$level")
    "$native" "${args[@]}" --settings "$work/native/$series.json" >"$work/native.out" 2>"$work/native.err"
    native_status=$?
    node --no-experimental-fetch "$web" "${args[@]}" --settings "$work/web/$series.json" \
      >"$work/web.out" 2>"$work/web.err"
    web_status=$?
    runs=$((runs + 1))
    if [ "$native_status" -ne 0 ] || ! grep -q '^rank: ' "$work/native.out"; then
      echo "FAIL $name: the desktop build gave no result (status $native_status)"
      tail -n 5 "$work/native.err"
      failures=$((failures + 1))
    elif [ "$web_status" -ne "$native_status" ] || ! cmp -s "$work/native.out" "$work/web.out"; then
      echo "FAIL $name: the web build's result differs (status $web_status, desktop $native_status)"
      diff "$work/native.out" "$work/web.out" | head -n 20
      tail -n 5 "$work/web.err"
      failures=$((failures + 1))
    else
      echo "same  $name: $(grep '^rank: ' "$work/web.out"), $(grep '^hit: ' "$work/web.out")"
    fi
  done
  if ! cmp -s "$work/native/$series.json" "$work/web/$series.json"; then
    echo "FAIL ${playArgs[*]}: the settings the series left differ"
    diff "$work/native/$series.json" "$work/web/$series.json" | head -n 20
    failures=$((failures + 1))
  fi
done
if [ "$failures" -gt 0 ]; then
  echo "$failures of $runs runs (or their settings) differ between the desktop and the web build"
  exit 1
fi
echo "all $runs runs print the same result texts on both builds, and leave the same settings"
