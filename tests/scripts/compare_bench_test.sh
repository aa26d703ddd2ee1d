#!/usr/bin/env bash
# Bad input to scripts/compare_bench.sh: exit 2 and one line on standard error, before anything
# is built or any worktree is made.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
script=$root/scripts/compare_bench.sh
TMPDIR=$(mktemp -d)  # where the script would make its worktree
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
failures=0
check() {  # expected words, arguments...
  local says=$1
  shift
  local err status
  err=$(bash "$script" "$@" 2>&1 >/dev/null)
  status=$?
  if [ "$status" -ne 2 ] || [ "$(grep -c . <<<"$err")" -ne 1 ] || [[ $err != *"$says"* ]]; then
    echo "compare_bench.sh $*: exit $status, said: $err (expected exit 2 and one line with '$says')"
    failures=$((failures + 1))
  fi
}
check "needs an old commit and a benchmark target"
check "names no commit" no-such-commit renderer_bench BM_Draw
check "benchmark program's name" HEAD ../renderer_bench BM_Draw
check "needs a FILTER" HEAD renderer_bench
check "needs a FILTER" --old-filter BM_Draw HEAD renderer_bench
check "--rounds takes a whole number" --rounds 0 HEAD renderer_bench BM_Draw
check "--min-time takes a positive number" --min-time=abc HEAD renderer_bench BM_Draw
check "--new-filter needs a value" HEAD renderer_bench --new-filter
check "unknown option '--bogus'" --bogus HEAD renderer_bench BM_Draw
check "at most an old commit, a target and a filter" HEAD renderer_bench BM_Draw extra
[ -z "$(ls -A "$TMPDIR")" ] || { echo "a temporary folder was made: $(ls "$TMPDIR")"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ]
