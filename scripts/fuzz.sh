#!/usr/bin/env bash
# Builds the libFuzzer harnesses (the "fuzz" preset, clang) and runs each loader's for a short time.
#   bash scripts/fuzz.sh [SECONDS_PER_LOADER] [LOADER...]
# SECONDS_PER_LOADER defaults to 60; the loaders are data_file, settings, localisation,
# sound_category, audio_clip, level_files, animation_files, song_import and replay (all by default). Each run starts from the shipped assets, the test
# audio and the kept regression inputs; what it learns stays in build/fuzz/corpus/LOADER. A crashing
# input is left in build/fuzz/crashes/LOADER and the script exits 1: once the loader is mended, copy
# the input to tests/fuzz/regressions/LOADER/ so the normal test run keeps checking it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
loaders=("$@")
[ ${#loaders[@]} -eq 0 ] && loaders=(data_file settings localisation sound_category audio_clip level_files animation_files song_import replay)

bash scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 4

failed=()
for loader in "${loaders[@]}"; do
  corpus="build/fuzz/corpus/$loader"
  crashes="build/fuzz/crashes/$loader"
  mkdir -p "$corpus" "$crashes"
  seeds=(tests/fuzz/regressions/"$loader")
  case "$loader" in
    audio_clip | song_import) seeds+=(tests/data/audio assets/sounds) ;;
    level_files) seeds+=(tests/fuzz/seeds/level_files) ;;
    animation_files) seeds+=(tests/fuzz/seeds/animation_files) ;;
    replay) seeds+=(tests/data/replays) ;;
    *) seeds+=(assets/sounds assets/localisation) ;;
  esac
  echo "fuzzing $loader for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1:malloc_limit_mb=2048 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp:print_suppressions=0" \
      "build/fuzz/tests/fuzz/fuzz_$loader" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2560 \
      -timeout=10 -artifact_prefix="$crashes/" "$corpus" "${seeds[@]}" \
      > "build/fuzz/$loader.log" 2>&1; then
    failed+=("$loader")
    echo "  $loader: found a fault; see build/fuzz/$loader.log and $crashes/"
  else
    grep -E "^#[0-9]+.*DONE" "build/fuzz/$loader.log" | tail -1 | sed 's/^/  /' || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "faults found by: ${failed[*]}"
  exit 1
fi
echo "no faults found"
