#!/usr/bin/env bash
# Sets up what is missing, checks the formatting, builds everything under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test. It shows one progress line and each failure as it
# comes; the whole output goes to build/sanitize/test.log, which the line before the last names.
# The last line is always "tests: N passed, N failed" (CI reads it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check_format.sh
mkdir -p build/sanitize
log=build/sanitize/test.log
: >"$log"

# The build adds to the log; only its errors are shown, in full.
printf 'building… '
started=$SECONDS
if ! { cmake --preset sanitize && cmake --build --preset sanitize; } >>"$log" 2>&1; then
  echo "failed:"
  grep -Ev '^\[[0-9]+/[0-9]+\] ' "$log" || true
  echo "full log: $log"
  exit 1
fi
echo "done in $((SECONDS - started)) s"

# shellcheck source=scripts/test_progress.sh
source scripts/test_progress.sh
set +e
ctest --preset sanitize -j "$(nproc)" --output-on-failure 2>&1 | tee -a "$log" | show_progress
status=${PIPESTATUS[0]}
set -e
summarise "$log" "$status"
