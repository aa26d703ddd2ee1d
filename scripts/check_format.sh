#!/usr/bin/env bash
# Fails when a tracked C++ file differs from the house style (.clang-format at the root), naming
# each such file. Fix with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "check_format: clang-format is missing; bash scripts/setup.sh installs it" >&2
  exit 2
fi
mapfile -t files < <(git ls-files -- '*.h' '*.cpp')
bad=()
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then bad+=("$f"); fi
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "These files differ from the house style (.clang-format); run clang-format -i on them:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files conform"
