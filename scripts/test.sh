#!/usr/bin/env bash
# Sets up what is missing, checks the formatting, builds everything under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test, then builds the browser version and runs its tests
# (scripts/web.sh test: under node and in headless Chromium). It shows one progress line and each
# failure as it comes; the whole output goes to build/sanitize/test.log, which the line before the
# last names. The last line is always "tests: N passed, N failed" over both (CI reads it).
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

# The browser version: its build's own output goes to build/web-test.log (shown when it fails), its
# tests' transcript to that log and this one's progress.
weblog=build/web-test.log
printf 'the browser version… '
started=$SECONDS
set +e
bash scripts/web.sh test >"$weblog" 2>&1
web_status=$?
set -e
echo "done in $((SECONDS - started)) s"
show_progress <"$weblog"
if ! grep -q ' tests failed out of ' "$weblog"; then
  echo "the browser version did not build (full log: $weblog):"
  tail -n 30 "$weblog"
fi
# One summary over both transcripts: ctest's closing line of each, added up.
read -r native_failed native_total < <(sed -n 's/.*, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$log" | tail -n 1)
read -r web_failed web_total < <(sed -n 's/.*, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$weblog" | tail -n 1)
{
  echo "---- the browser version (scripts/web.sh test, whole output in $weblog)"
  grep -E '^ *[0-9]+/[0-9]+ Test +#' "$weblog" || true
  # A browser version that did not build counts as one failed test.
  [[ -z "${web_total:-}" ]] && web_failed=1 web_total=1
  if [[ -n "${native_total:-}" ]]; then
    echo "both builds: $(( (native_total + web_total - native_failed - web_failed) * 100 / (native_total + web_total) ))% tests passed, $((native_failed + web_failed)) tests failed out of $((native_total + web_total))"
  fi
} >>"$log"
[[ $web_status -ne 0 && $status -eq 0 ]] && status=$web_status
summarise "$log" "$status"
