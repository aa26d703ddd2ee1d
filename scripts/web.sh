#!/usr/bin/env bash
# The browser build: WebAssembly with Debian's emscripten.
#   bash scripts/web.sh build   installs what is missing, builds the C libraries the web build needs
#                               once into build/web-deps/, the desktop headless runner and generated
#                               assets (build/default/), then the web preset into build/web/
#   bash scripts/web.sh test    build, then the web tests (ctest --preset web): the toolchain shims'
#                               and the browser window's tests under node, the headless runner's results
#                               against the desktop's, and the page's tests in headless Chromium
#                               (playwright-core from npm's registry, installed into build/web-node/,
#                               driving Debian's chromium; it downloads no browser)
#   bash scripts/web.sh serve [--port N] [--plain]
#                               serves build/web/ on 127.0.0.1 (default port 8080) with the headers
#                               that let the page run threads, and prints the address; --plain
#                               leaves them out, as a static host does (the page then runs without)
#   bash scripts/web.sh deps    only the C libraries (the cache)
# PROCESSION_WEB_JOBS sets the build's parallel jobs (default 4).
# The libraries come from Debian's source packages of the machine's own release (apt-get source, with
# a deb-src list made from the machine's apt sources in build/web-deps/apt/, never a host name of
# ours); each is built once, and a later run that finds its stamp with the same recipe skips it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

deps=$root/build/web-deps
prefix=$deps/prefix
jobs=${PROCESSION_WEB_JOBS:-4}
# Every object of one web build shares one memory model: threads on, so the mixer, the renderer's
# bands and the decoder may run on workers, or off, for a page that cannot have them (the libraries
# are built both ways, each with the game's flag; see use_variant).
web_cflags="-O2 -pthread"
suffix=""
export NODE_PATH=/usr/share/nodejs  # emscripten's tools find acorn there

log() { echo "web.sh: $*"; }

# --- the deb-src list ------------------------------------------------------------------------------

# Writes, from the machine's enabled apt sources, the same archives as deb-src entries for the release
# this machine runs (other suites, and third-party archives of other suites, are left out: they need
# not carry sources).
write_source_list() {
  local out=$1 codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  if [ -z "$codename" ]; then
    echo "web.sh: /etc/os-release names no VERSION_CODENAME; cannot choose source packages" >&2
    return 1
  fi
  : >"$out.tmp"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822 stanzas: keep those of type deb whose suites are this release's, as deb-src.
    awk -v codename="$codename" '
      function flush() {
        if (stanza != "" && isdeb && suites != "") {
          gsub(/\n[ \t]*Types:[^\n]*/, "\nTypes: deb-src", stanza)
          gsub(/\n[ \t]*Suites:[^\n]*/, "\nSuites:" suites, stanza)
          gsub(/\n[ \t]*Architectures:[^\n]*/, "", stanza)
          print substr(stanza, 2) "\n"
        }
        stanza = ""; isdeb = 0; suites = ""
      }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]*#/ { next }
      {
        stanza = stanza "\n" $0
        if ($1 == "Types:") { for (i = 2; i <= NF; i++) if ($i == "deb") isdeb = 1 }
        if ($1 == "Enabled:" && $2 == "no") isdeb = 0
        if ($1 == "Suites:") {
          for (i = 2; i <= NF; i++) if ($i == codename || index($i, codename "-") == 1) suites = suites " " $i
        }
      }
      END { flush() }' "$f" >>"$out.tmp"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    # One-line entries: "deb [options] URI suite components...".
    awk -v codename="$codename" '
      $1 == "deb" {
        n = 2; if ($2 ~ /^\[/) { while ($n !~ /\]$/) n++; n++ }
        suite = $(n + 1)
        if (suite == codename || index(suite, codename "-") == 1) { $1 = "deb-src"; print }
      }' "$f" >>"$out.tmp"
  done
  if ! [ -s "$out.tmp" ]; then
    rm -f "$out.tmp"
    echo "web.sh: no apt source of the '$codename' release found in /etc/apt; cannot fetch source packages" >&2
    return 1
  fi
  mv "$out.tmp" "$out"
}

# apt-get on the private deb-src list only, with its own lists and caches under build/web-deps/apt/.
private_apt() {
  apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$deps/apt/sources.list.d" \
    -o Dir::State::Lists="$deps/apt/lists" -o Dir::Cache="$deps/apt/cache" \
    -o APT::Sandbox::User="$(id -un)" "$@"
}

prepare_sources() {
  mkdir -p "$deps/apt/sources.list.d" "$deps/apt/lists/partial" "$deps/apt/cache/archives/partial" "$deps/src"
  local list=$deps/apt/sources.list.d/machine-src.sources
  write_source_list "$list.new"
  if ! cmp -s "$list.new" "$list" || ! ls "$deps/apt/lists/"*Sources* >/dev/null 2>&1; then
    mv "$list.new" "$list"
    log "reading the source package lists"
    private_apt update >"$deps/apt/update.log" 2>&1 || {
      cat "$deps/apt/update.log" >&2
      return 1
    }
  else
    rm -f "$list.new"
  fi
}

# Unpacks Debian's source of PACKAGE (patches applied) under build/web-deps/src/ once and prints its folder.
source_of() {
  local package=$1 dir
  dir=$(find "$deps/src/$package" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n 1)
  if [ -z "$dir" ]; then
    mkdir -p "$deps/src/$package"
    (cd "$deps/src/$package" && private_apt source "$package" >"../$package.log" 2>&1) || {
      cat "$deps/src/$package.log" >&2
      return 1
    }
    dir=$(find "$deps/src/$package" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  fi
  echo "$dir"
}

# --- the libraries ---------------------------------------------------------------------------------

# build_library PACKAGE RECIPE...: runs RECIPE (a function name and its arguments) in the unpacked
# source once for each memory model (with threads into build/web-deps/prefix, without into
# build/web-deps/prefix-nothreads) whose stamp does not say this recipe already built it.
build_library() {
  local package=$1
  shift
  local src="" variant
  for variant in threads nothreads; do
    use_variant "$variant"
    local stamp=$deps/stamps$suffix/$package recipe
    recipe="$* | $web_cflags | $(emcc -dumpversion) | $(declare -f "$1" cmake_recipe | sha256sum | cut -c1-16)"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then
      continue
    fi
    local start=$SECONDS
    [ -n "$src" ] || src=$(source_of "$package")
    log "building $package ($(basename "$src"), $variant)"
    rm -rf "$deps/build/$package"
    mkdir -p "$deps/build/$package" "$deps/stamps$suffix"
    if ! (cd "$src" && "$@" "$src" "$deps/build/$package") >"$deps/build/$package.log" 2>&1; then
      tail -n 40 "$deps/build/$package.log" >&2
      echo "web.sh: building $package failed; the whole log is $deps/build/$package.log" >&2
      return 1
    fi
    echo "$recipe" >"$stamp"
    rm -rf "$deps/build/$package"
    log "built $package in $((SECONDS - start)) s"
  done
  # The installed libraries are all that is kept: a changed recipe fetches the source again.
  rm -rf "$deps/src/$package"
  use_variant threads
}

# Points the recipes at one memory model's flags and prefix.
use_variant() {
  case "$1" in
    threads) web_cflags="-O2 -pthread" prefix=$deps/prefix suffix="" ;;
    nothreads) web_cflags="-O2" prefix=$deps/prefix-nothreads suffix="-nothreads" ;;
  esac
}

# cmake_recipe [EXTRA_CFLAGS --] CMAKE_OPTIONS... SRC BUILD
cmake_recipe() {
  local extra=""
  if [ "${2:-}" = "--" ]; then
    extra=$1
    shift 2
  fi
  local build=${*: -1} src=${*: -2:1}
  local args=("${@:1:$#-2}")
  emcmake cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_C_FLAGS="$web_cflags $extra" -DCMAKE_CXX_FLAGS="$web_cflags $extra" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="node;--no-experimental-fetch" "${args[@]}"
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
}

# Box2D's own build installs a CMake package only; the game finds it through pkg-config, as Debian's
# package provides it, so the recipe writes the same description.
box2d_recipe() {
  cmake_recipe -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF "$@"
  local version
  version=$(sed -n 's/^project(box2d VERSION \([0-9.]*\)).*/\1/p' "$1/CMakeLists.txt")
  mkdir -p "$prefix/lib/pkgconfig"
  printf '%s\n' "prefix=$prefix" 'libdir=${prefix}/lib' 'includedir=${prefix}/include' '' 'Name: box2d' \
    'Description: 2D physics engine' "Version: $version" 'Libs: -L${libdir} -lbox2d' \
    'Cflags: -I${includedir} -I${includedir}/box2d' >"$prefix/lib/pkgconfig/box2d.pc"
}

fribidi_recipe() {
  local src=$1 build=$2
  cd "$build"
  CFLAGS="$web_cflags" emconfigure "$src/configure" --host=wasm32-unknown-none --prefix="$prefix" \
    --disable-shared --enable-static --disable-docs
  emmake make -j "$jobs" -C lib install
  emmake make install-pkgconfigDATA
}

build_libraries() {
  command -v emcmake >/dev/null || {
    echo "web.sh: emcmake not found (the emscripten package)" >&2
    return 1
  }
  local start=$SECONDS
  prepare_sources
  build_library box2d box2d_recipe
  build_library libogg cmake_recipe -DBUILD_TESTING=OFF -DINSTALL_DOCS=OFF
  build_library libvorbis cmake_recipe -DBUILD_TESTING=OFF
  build_library fribidi fribidi_recipe
  build_library nlohmann-json3 cmake_recipe -DJSON_BuildTests=OFF -DJSON_Install=ON
  # The smooth rasteriser chooses how it flattens curves by the CPU it is built for: with the SIMD
  # flags wasm32 takes the same method as x86-64, so glyph coverage matches the native build's.
  build_library freetype cmake_recipe "-msimd128 -msse2" -- -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON
  build_library harfbuzz cmake_recipe -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
    -DHB_HAVE_GRAPHITE2=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_HAVE_GOBJECT=OFF
  log "libraries ready in $prefix ($((SECONDS - start)) s)"
}

# The desktop build the web build leans on: its generated assets (the composer runs on the desktop)
# and its headless runner, whose results the web build's must equal.
build_desktop() {
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$jobs" --target procession-headless
}

# The page tests' npm package, exactly as tests/web/browser/package-lock.json pins it, in build/web-node/.
node_packages() {
  local dir=$root/build/web-node lock=$root/tests/web/browser/package-lock.json
  if [ -d "$dir/node_modules/playwright-core" ] && cmp -s "$lock" "$dir/package-lock.json"; then
    return 0
  fi
  mkdir -p "$dir"
  cp "$root/tests/web/browser/package.json" "$lock" "$dir/"
  log "installing the page tests' npm package"
  (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts) >"$dir/npm.log" 2>&1 || {
    cat "$dir/npm.log" >&2
    return 1
  }
}

# Both builds of the page; the one without threads goes beside the other's files, in
# build/web/nothreads/, which the page loads where threads are not to be had.
build_web() {
  cmake --preset web >/dev/null
  cmake --build --preset web -j "$jobs"
  cmake --preset web-nothreads >/dev/null
  cmake --build --preset web-nothreads -j "$jobs" --target procession
  mkdir -p build/web/nothreads
  cp build/web-nothreads/procession-game.js build/web-nothreads/procession-game.wasm \
    build/web-nothreads/procession-game.data build/web/nothreads/
}

case "${1:-}" in
  deps)
    bash scripts/setup.sh --web
    build_libraries
    ;;
  build)
    bash scripts/setup.sh --web
    build_libraries
    build_desktop
    build_web
    log "built into build/web/: $(cd build/web && ls index.html *.wasm *.data app/*.wasm | tr '\n' ' ')"
    log "bash scripts/web.sh serve serves the page"
    ;;
  test)
    bash scripts/setup.sh --web-browser
    node_packages
    build_libraries
    build_desktop
    build_web
    ctest --preset web
    ;;
  serve)
    shift
    exec python3 scripts/web_serve.py "$@"
    ;;
  *)
    echo "usage: bash scripts/web.sh build|test|serve|deps" >&2
    exit 2
    ;;
esac
