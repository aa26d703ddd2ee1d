#!/usr/bin/env bash
# The two halves of scripts/test.sh's report, apart so that tests/scripts/test_progress_test.sh can
# feed them a ctest transcript: show_progress while ctest runs, summarise once it has ended.

# Reads ctest's lines: keeps one progress line (rewritten in place on a terminal, every tenth of
# the run otherwise) and prints each test that did not pass on a line of its own (skipped and
# disabled tests are not failures).
show_progress() {
  local tty=0 line done=0 total=0 failed=0 shown=-1 name result
  [[ -t 1 ]] && tty=1
  while IFS= read -r line; do
    [[ $line =~ ^\ *([0-9]+)/([0-9]+)\ Test\ +#[0-9]+:\ ([^ ]+) ]] || continue
    done=${BASH_REMATCH[1]}
    total=${BASH_REMATCH[2]}
    name=${BASH_REMATCH[3]}
    # A disabled test is one another test starts itself; ctest leaves it out of its counts too.
    if [[ $line == *'***'* && $line != *'***Skipped'* && $line != *'***Not Run (Disabled)'* ]]; then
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

# Prints the closing lines for the ctest transcript in LOG (the skipped tests, where the log is,
# and last "tests: N passed, N failed") and returns ctest's STATUS folded with the failures.
summarise() {
  local log=$1 status=$2 total failed skipped were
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
    return 1
  fi
}
