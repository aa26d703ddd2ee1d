#!/usr/bin/env bash
# Sets up what is missing, checks the formatting, builds everything under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; the last lines say plainly how the run went.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check_format.sh
cmake --preset sanitize
cmake --build --preset sanitize
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
set +e
ctest --preset sanitize -j "$(nproc)" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
total=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of .*/\1/p' "$log" | tail -n 1)
skipped=$(grep -c '(Skipped)$' "$log" || true)
echo
if [[ "$status" -eq 0 && "${failed:-1}" -eq 0 ]]; then
  ran=$(( ${total:-0} - skipped ))
  if [[ "$skipped" -eq 0 ]]; then
    echo "All $ran tests ran and passed."
  else
    were=$([[ "$skipped" -eq 1 ]] && echo "was" || echo "were")
    echo "All $ran tests that ran passed; $skipped $were skipped (listed above; ctest --preset sanitize -V -R NAME says why)."
  fi
  echo "tests: $ran passed, 0 failed"
else
  echo "${failed:-Some} of ${total:-the} tests FAILED (listed above)."
  [[ -n "$total" && -n "$failed" ]] && echo "tests: $(( total - failed )) passed, $failed failed"
  exit 1
fi
