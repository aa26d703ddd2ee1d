#!/usr/bin/env bash
# Times one benchmark of an older commit against the same (or a successor) benchmark of the
# current tree, on this machine, in one run: the older commit is built in a temporary worktree
# with the optimised preset, the current tree in its own build/default, and the two programs then
# run in alternating rounds (each round alternates which side goes first). Prints both sides'
# medians and the median of the per-round ratios, so load that comes and goes touches both sides.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: scripts/compare_bench.sh [options] OLD_COMMIT TARGET [FILTER]
Builds the benchmark program TARGET (a target of bench/, e.g. renderer_bench) at OLD_COMMIT and
at the current tree, runs the benchmark FILTER selects on both, alternating, and prints each
side's median time and the median of the per-round ratios new / old.

  --old-filter REGEX   the old side's benchmark, when its name differs from the new side's
  --new-filter REGEX   the new side's benchmark
  --rounds N           rounds of one run of each side (default 7)
  --min-time S         seconds each run spends on its benchmark (Google Benchmark's default if unset)
  --jobs N             build jobs (default 3)
  --help               print this text and exit

Each filter must select exactly one benchmark of its side. Times are real (wall-clock) times.
Exit status: 0 when done, 1 when a build or a run fails, 2 on bad input.
EOF
}

fail() {
  echo "compare_bench.sh: $1" >&2
  exit 2
}

is_count() { [[ $1 =~ ^[1-9][0-9]{0,3}$ ]]; }

old_filter="" new_filter="" rounds=7 min_time="" jobs=3
positional=()
while [ $# -gt 0 ]; do
  arg=$1
  case "$arg" in
    --help) usage; exit 0 ;;
    --old-filter=* | --new-filter=* | --rounds=* | --min-time=* | --jobs=*)
      name=${arg%%=*} value=${arg#*=} ;;
    --old-filter | --new-filter | --rounds | --min-time | --jobs)
      [ $# -ge 2 ] || fail "$arg needs a value"
      name=$arg value=$2
      shift ;;
    --) shift; positional+=("$@"); break ;;
    -*) fail "unknown option '$arg' (see --help)" ;;
    *) positional+=("$arg"); shift; continue ;;
  esac
  shift
  case "$name" in
    --old-filter) [ -n "$value" ] || fail "--old-filter takes a non-empty pattern"; old_filter=$value ;;
    --new-filter) [ -n "$value" ] || fail "--new-filter takes a non-empty pattern"; new_filter=$value ;;
    --rounds) is_count "$value" || fail "--rounds takes a whole number from 1 to 9999, not '$value'"; rounds=$value ;;
    --jobs) is_count "$value" || fail "--jobs takes a whole number from 1 to 9999, not '$value'"; jobs=$value ;;
    --min-time)
      [[ $value =~ ^([0-9]+\.?[0-9]*|\.[0-9]+)$ ]] && awk -v t="$value" 'BEGIN { exit !(t > 0) }' ||
        fail "--min-time takes a positive number of seconds, not '$value'"
      min_time=$value ;;
  esac
done

[ ${#positional[@]} -ge 2 ] || fail "needs an old commit and a benchmark target (see --help)"
[ ${#positional[@]} -le 3 ] || fail "takes at most an old commit, a target and a filter, not '${positional[3]}'"
old_ref=${positional[0]} target=${positional[1]} filter=${positional[2]:-}
[[ $target =~ ^[A-Za-z0-9_]+$ ]] || fail "the target is a benchmark program's name such as renderer_bench, not '$target'"
[ -n "$old_filter" ] || old_filter=$filter
[ -n "$new_filter" ] || new_filter=$filter
[ -n "$old_filter" ] && [ -n "$new_filter" ] || fail "needs a FILTER, or both --old-filter and --new-filter"

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
old_commit=$(git rev-parse --verify --quiet "$old_ref^{commit}") || fail "'$old_ref' names no commit of this repository"
git cat-file -e "$old_commit:CMakePresets.json" 2>/dev/null || fail "commit $old_ref has no CMakePresets.json to build it with"

temp=$(mktemp -d "${TMPDIR:-/tmp}/compare-bench.XXXXXX")
cleanup() {
  git -C "$root" worktree remove --force "$temp/old" >/dev/null 2>&1 || true
  rm -rf "$temp"
}
trap cleanup EXIT

build() {  # source folder, extra configure arguments...
  local src=$1
  shift
  (cd "$src" && cmake --preset default "$@" >"$temp/configure.log" 2>&1) || {
    cat "$temp/configure.log" >&2
    echo "compare_bench.sh: configuring $src failed" >&2
    exit 1
  }
  (cd "$src" && cmake --build --preset default -j "$jobs" --target "$target" >"$temp/build.log" 2>&1) || {
    tail -n 30 "$temp/build.log" >&2
    echo "compare_bench.sh: building $target in $src failed" >&2
    exit 1
  }
}

echo "old: $(git log -1 --format='%h %s' "$old_commit" | cut -c1-100)"
echo "new: the current tree at $(git log -1 --format='%h' HEAD)$([ -z "$(git status --porcelain)" ] || echo ', with its uncommitted changes')"
git worktree add --detach --quiet "$temp/old" "$old_commit"
echo "building $target at the old commit..."
build "$temp/old" -DPROCESSION_BUILD_TESTS=OFF
echo "building $target at the current tree..."
build "$root"
old_bin=$temp/old/build/default/bench/$target
new_bin=$root/build/default/bench/$target
for bin in "$old_bin" "$new_bin"; do
  [ -x "$bin" ] || { echo "compare_bench.sh: the build made no $bin" >&2; exit 1; }
done

# The one benchmark a filter selects, or a clear line and exit 2.
only_benchmark() {  # program, filter, side
  local names count
  names=$("$1" --benchmark_list_tests=true --benchmark_filter="$2" 2>/dev/null || true)
  count=$(grep -c . <<<"$names" || true)
  [ "$count" -eq 1 ] || fail "the $3 side's filter '$2' selects $count benchmarks of $target, not one: $(echo $names)"
  echo "$names"
}
old_name=$(only_benchmark "$old_bin" "$old_filter" old)
new_name=$(only_benchmark "$new_bin" "$new_filter" new)

# One run of one side: its real time in milliseconds.
run() {  # program, filter
  local args=(--benchmark_filter="$2" --benchmark_format=csv)
  [ -z "$min_time" ] || args+=(--benchmark_min_time="$min_time")
  "$1" "${args[@]}" 2>/dev/null | awk -F, '
    NR > 1 && $1 != "" {
      scale = $5 == "ns" ? 1e-6 : $5 == "us" ? 1e-3 : $5 == "ms" ? 1 : $5 == "s" ? 1e3 : -1
      if (scale < 0 || $9 == "true") exit 1
      printf "%.6f\n", $3 * scale
      found = 1
    }
    END { exit !found }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
old_times=() new_times=() ratios=()
for ((r = 1; r <= rounds; r++)); do
  if ((r % 2)); then
    o=$(run "$old_bin" "$old_filter") && n=$(run "$new_bin" "$new_filter") || { echo "compare_bench.sh: a run failed" >&2; exit 1; }
  else
    n=$(run "$new_bin" "$new_filter") && o=$(run "$old_bin" "$old_filter") || { echo "compare_bench.sh: a run failed" >&2; exit 1; }
  fi
  old_times+=("$o") new_times+=("$n")
  ratios+=("$(awk -v n="$n" -v o="$o" 'BEGIN { printf "%.4f", n / o }')")
  printf 'round %d: old %.3f ms, new %.3f ms, new / old %s\n' "$r" "$o" "$n" "${ratios[-1]}"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

old_median=$(printf '%s\n' "${old_times[@]}" | median)
new_median=$(printf '%s\n' "${new_times[@]}" | median)
ratio_median=$(printf '%s\n' "${ratios[@]}" | median)
printf 'old %s: median %.3f ms\n' "$old_name" "$old_median"
printf 'new %s: median %.3f ms\n' "$new_name" "$new_median"
awk -v r="$ratio_median" -v n="$rounds" 'BEGIN { printf "new / old, median of %d per-round ratios: %.3f (the new side %.2f times as fast)\n", n, r, 1 / r }'
