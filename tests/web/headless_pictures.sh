#!/usr/bin/env bash
# The same pictures on both builds: the web build's headless runner, under node, draws the frames of
# "SC Main" at fixed moments (each second for three seconds, and every ten seconds of level 1
# autoplayed to its result page) exactly as the desktop build's does, pixel for pixel.
#   headless_pictures.sh DESKTOP_HEADLESS WEB_HEADLESS_JS
set -uo pipefail
native=${1:?usage: headless_pictures.sh DESKTOP_HEADLESS WEB_HEADLESS_JS}
web=${2:?usage: headless_pictures.sh DESKTOP_HEADLESS WEB_HEADLESS_JS}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

failures=0
compared=0
for series in "menu|--seconds 3 --every 1" "run|--autoplay 1 --level 1 --every 10"; do
  name=${series%%|*}
  read -r -a extra <<<"${series#*|}"
  args=(--scene "SC Main" --language en "${extra[@]}")
  mkdir -p "$work/native/$name" "$work/web/$name"
  if ! "$native" "${args[@]}" --settings "$work/native/$name.json" --png "$work/native/$name" >/dev/null 2>"$work/native.err"; then
    echo "FAIL $name: the desktop build drew nothing"
    tail -n 5 "$work/native.err"
    failures=$((failures + 1))
    continue
  fi
  if ! node --no-experimental-fetch "$web" "${args[@]}" --settings "$work/web/$name.json" --png "$work/web/$name" \
    >/dev/null 2>"$work/web.err"; then
    echo "FAIL $name: the web build drew nothing"
    tail -n 5 "$work/web.err"
    failures=$((failures + 1))
    continue
  fi
  for picture in "$work/native/$name"/*.png; do
    frame=$(basename "$picture")
    compared=$((compared + 1))
    if ! [ -f "$work/web/$name/$frame" ]; then
      echo "FAIL $name $frame: the web build did not draw it"
      failures=$((failures + 1))
    elif ! report=$(python3 "$here/png_difference.py" "$picture" "$work/web/$name/$frame"); then
      failures=$((failures + 1))
    elif [ "$report" != "largest 0, 0 pixels differ" ]; then
      echo "FAIL $name $frame: $report"
      failures=$((failures + 1))
    else
      echo "same  $name $frame"
    fi
  done
  if [ "$(ls "$work/web/$name" | wc -l)" -ne "$(ls "$work/native/$name" | wc -l)" ]; then
    echo "FAIL $name: the builds drew different numbers of pictures"
    failures=$((failures + 1))
  fi
done
if [ "$failures" -gt 0 ]; then
  echo "$failures of $compared pictures differ between the desktop and the web build"
  exit 1
fi
echo "all $compared pictures are the same on both builds, pixel for pixel (the largest difference is 0)"
