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

# Reads ctest's lines: keeps one progress line (rewritten in place on a terminal, every tenth of
# the run otherwise) and prints each test that did not pass on a line of its own.
show_progress() {
  local tty=0 line done=0 total=0 failed=0 shown=-1 name result
  [[ -t 1 ]] && tty=1
  while IFS= read -r line; do
    [[ $line =~ ^\ *([0-9]+)/([0-9]+)\ Test\ +#[0-9]+:\ ([^ ]+) ]] || continue
    done=${BASH_REMATCH[1]}
    total=${BASH_REMATCH[2]}
    name=${BASH_REMATCH[3]}
    if [[ $line == *'***'* && $line != *'***Skipped'* ]]; then
      failed=$((failed + 1))
      result=${line##*\*\*\*}
      result=${result%%  *}
      [[ $tty -eq 1 ]] && printf '\r\033[K'
      echo "FAILED: $name ($result)"
    fi
    if [[ $tty -eq 1 ]]; then
      printf '\r\033[Ktests: %d/%d run, %d failed' "$done" "$total" "$failed"
    elif ((done * 10 / total != shown)); then
      shown=$((done * 10 / total))
      echo "tests: $done/$total run, $failed failed"
    fi
  done
  [[ $tty -eq 1 && $total -gt 0 ]] && echo
  return 0
}

set +e
ctest --preset sanitize -j "$(nproc)" --output-on-failure 2>&1 | tee -a "$log" | show_progress
status=${PIPESTATUS[0]}
set -e
total=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of .*/\1/p' "$log" | tail -n 1)
skipped=$(grep -c '(Skipped)$' "$log" || true)
if [[ "$skipped" -gt 0 ]]; then
  were=$([[ "$skipped" -eq 1 ]] && echo "was" || echo "were")
  echo "$skipped $were skipped (listed in the log; ctest --preset sanitize -V -R NAME says why)."
fi
echo "full log: $log"
if [[ "$status" -eq 0 && "${failed:-1}" -eq 0 ]]; then
  echo "tests: $(( ${total:-0} - skipped )) passed, 0 failed"
else
  if [[ -n "$total" && -n "$failed" ]]; then
    echo "tests: $(( total - failed - skipped )) passed, $failed failed"
  else
    echo "the test run stopped before its summary (see the log)"
  fi
  exit 1
fi
