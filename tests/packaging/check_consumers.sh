#!/usr/bin/env bash
# Builds a small program of another project against the libraries twice: once from an installed
# copy (cmake --install, find_package) and once through add_subdirectory.
set -euo pipefail
source_dir=$1
build_dir=$2
# A sanitized build of the libraries needs the same runtime in the consumer's link.
flags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(cd "$(dirname "$0")" && pwd)

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
cmake -S "$here/installed" -B "$work/installed" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/installed" >/dev/null
"$work/installed/consumer"

cmake -S "$here/subdirectory" -B "$work/subdirectory" -G Ninja -DPROCESSION_SOURCE="$source_dir" \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$work/subdirectory" --target consumer >/dev/null
"$work/subdirectory/consumer"
