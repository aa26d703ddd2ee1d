#!/usr/bin/env bash
# Installs the Debian packages Procession builds with, when any is missing.
# As root it runs apt-get itself; otherwise it prints the exact command to run and stops.
# With --peers it also installs the optional packages of bench/peers, with --timing those of
# bench/press_timing and bench/heard_timing (an X server without a screen, its XTest library, and
# the PulseAudio server with its tools and client library), with --web the packages
# of the browser build (scripts/web.sh), with --web-browser also its browser; nothing else needs them.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git clang-format
  libsdl2-dev libfreetype-dev libharfbuzz-dev fonts-dejavu-core libfribidi-dev
  nlohmann-json3-dev libstb-dev libbox2d-dev libvorbis-dev sox
  libsndfile1-dev libaubio-dev
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)

# Optional: the peer libraries bench/peers times ours against.
optional=(
  libsdl2-mixer-dev libsdl2-ttf-dev
)
# Optional: the display and the synthetic presses bench/press_timing measures the window with, and
# the sound server bench/heard_timing plays through (scripts/measure_timing.sh).
timing=(
  xvfb libxtst-dev pulseaudio pulseaudio-utils libpulse-dev
)
# The browser build: the emscripten toolchain, node to run its output, dpkg-dev to unpack the
# source packages of the libraries it builds, and make for those built with autotools.
web=(
  emscripten nodejs dpkg-dev make
)
# The browser the web tests drive (through npm's playwright-core, which downloads no browser).
web_browser=(
  chromium
)
for option in "$@"; do
  case "$option" in
    --peers) packages+=("${optional[@]}") ;;
    --timing) packages+=("${timing[@]}") ;;
    --web) packages+=("${web[@]}") ;;
    --web-browser)
      packages+=("${web[@]}" "${web_browser[@]}")
      # npm installs the tests' one npm package; some builds of nodejs carry it already.
      command -v npm >/dev/null || packages+=(npm)
      ;;
    *) echo "usage: setup.sh [--peers] [--timing] [--web] [--web-browser]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Procession needs these Debian packages. Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
