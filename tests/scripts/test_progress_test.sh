#!/usr/bin/env bash
# scripts/test.sh's report on made-up ctest transcripts: a short progress, each failure on a line of
# its own, and the closing line "tests: N passed, N failed" that CI reads.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
# shellcheck source=scripts/test_progress.sh
source "$root/scripts/test_progress.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

# A transcript of N tests, the ones named in FAILING (by number) failed, SKIPPING skipped.
transcript() {  # N "FAILING..." "SKIPPING..." SUMMARY(yes/no)
  local n=$1 failing=" $2 " skipping=" $3 " i bad=0 skip=0 pad
  pad=$(printf '.%.0s' {1..300})  # ctest pads each name out to the widest
  for ((i = 1; i <= n; i++)); do
    if [[ $failing == *" $i "* ]]; then
      printf '%4d/%d Test #%d: Suite.Case%d %s***Failed    0.22 sec\n' "$i" "$n" "$i" "$i" "$pad"
      bad=$((bad + 1))
    elif [[ $skipping == *" $i "* ]]; then
      printf '%4d/%d Test #%d: Suite.Case%d %s***Skipped   0.00 sec\n' "$i" "$n" "$i" "$i" "$pad"
      skip=$((skip + 1))
    else
      printf '%4d/%d Test #%d: Suite.Case%d %s   Passed    0.10 sec\n' "$i" "$n" "$i" "$i" "$pad"
    fi
  done
  [[ $4 == yes ]] || return 0
  printf '\n%d%% tests passed, %d tests failed out of %d\n' $(((n - bad) * 100 / n)) "$bad" "$n"
  for ((i = 1; i <= n; i++)); do
    [[ $skipping == *" $i "* ]] && printf '\t%d - Suite.Case%d (Skipped)\n' "$i" "$i"
  done
  return 0
}

check() {  # NAME N FAILING SKIPPING SUMMARY STATUS EXPECTED-CLOSING-LINE EXPECTED-RETURN FAILED-LINES
  local name=$1 log=$dir/$1.log out closing returned
  transcript "$2" "$3" "$4" "$5" >"$log"
  out=$({ show_progress <"$log"; summarise "$log" "$6"; } 2>&1)
  returned=$?
  closing=$(tail -n 1 <<<"$out")
  [[ $closing == "$7" ]] || fail "$name: closing line '$closing', expected '$7'"
  [[ $returned -eq $8 ]] || fail "$name: returned $returned, expected $8"
  [[ $(grep -c '^FAILED: ' <<<"$out") -eq $9 ]] || fail "$name: $(grep -c '^FAILED: ' <<<"$out") failure lines, expected $9"
  (($(wc -l <<<"$out") <= 16)) || fail "$name: $(wc -l <<<"$out") lines, expected a short report"
  (($(wc -L <<<"$out") <= 100)) || fail "$name: a line of $(wc -L <<<"$out") characters"
  grep -q "^full log: $log\$" <<<"$out" || [[ $closing != tests:* ]] || fail "$name: the log is not named"
}

check all-pass 1000 "" "" yes 0 "tests: 1000 passed, 0 failed" 0 0
check two-fail 1000 "7 900" "" yes 8 "tests: 998 passed, 2 failed" 1 2
check skipped 50 "" "3" yes 0 "tests: 49 passed, 0 failed" 0 0
check skipped-and-failed 50 "4" "3" yes 8 "tests: 48 passed, 1 failed" 1 1
check aborted 20 "2" "" no 8 "the test run stopped before its summary (see the log)" 1 1
out=$(transcript 30 "5" "" yes | show_progress)
grep -q '^FAILED: Suite.Case5 (Failed)$' <<<"$out" || fail "the failure line names the test and how it failed: $out"
[[ $(tail -n 1 <<<"$out") == "tests: 30/30 run, 1 failed" ]] || fail "the last progress line: $(tail -n 1 <<<"$out")"

# ctest marks a disabled test "Not Run (Disabled)" and leaves it out of its summary: not a failure.
out=$( {
  printf '   1/2 Test #1: Suite.Helper ...***Not Run (Disabled)   0.00 sec\n'
  printf '   2/2 Test #2: Suite.Case2 ...   Passed    0.10 sec\n'
} | show_progress)
! grep -q '^FAILED: ' <<<"$out" || fail "a disabled test is reported as failed: $out"
[[ $(tail -n 1 <<<"$out") == "tests: 2/2 run, 0 failed" ]] || fail "a disabled test counts as failed: $(tail -n 1 <<<"$out")"

if [[ $failures -gt 0 ]]; then
  echo "$failures problem(s) in scripts/test.sh's report"
  exit 1
fi
echo "scripts/test.sh's report: ok"
