#!/usr/bin/env bash
# Measures, through a real sound server, how a press made exactly with a note as it is heard is
# judged, and how far each press's stamp lies from the press: PulseAudio with a null sink at
# 48 kHz, the game window under Xvfb, presses sent through XTest at the notes' heard times and the
# sink's monitor recorded (bench/heard_timing). Plays the first level once for each buffer size.
# Not part of the tests: it needs an X server and a sound server of its own, which it starts in a
# scratch folder and stops again.
#   bash scripts/measure_timing.sh [BUFFER_FRAMES ...]   (default: 128 512)
# MEASURE_TIMING_REALTIME=1 gives the sound server realtime scheduling and a high priority (its own
# daemon.conf) and asks SDL to run the game's sound thread at a realtime priority too; the server
# must be allowed to (root, or rtkit).
# MEASURE_TIMING_KEEP=DIR keeps each run's trace (the recording's marks, the server's latency of the
# game's stream, the notes) and the sound server's log there.
set -euo pipefail

cd "$(dirname "$0")/.."
buffers=("$@")
[ ${#buffers[@]} -gt 0 ] || buffers=(128 512)
for b in "${buffers[@]}"; do
  [[ "$b" =~ ^[0-9]+$ ]] || { echo "measure_timing: buffer sizes are whole numbers of frames, not '$b'" >&2; exit 2; }
done

bash scripts/setup.sh --timing
cmake --preset default >/dev/null
cmake --build --preset default -j 4 --target heard_timing procession_assets >/dev/null
program=build/default/bench/heard_timing/heard_timing
music="build/default/generated_assets/sounds/Lantern 01.ogg"
[ -x "$program" ] || { echo "measure_timing: $program was not built" >&2; exit 1; }
[ -f "$music" ] || { echo "measure_timing: $music is missing (the build renders it)" >&2; exit 1; }

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# The level's music as the reference the recording is aligned with.
sox "$music" -r 48000 -c 1 -t f32 "$scratch/music.f32"

# A sound server of our own: its runtime folder and home in the scratch folder, one null sink.
mkdir -p "$scratch/pulse" "$scratch/home/.config/pulse"
export HOME="$scratch/home" PULSE_RUNTIME_PATH="$scratch/pulse"
if [ "${MEASURE_TIMING_REALTIME:-0}" = 1 ]; then
  printf '%s\n' "realtime-scheduling = yes" "realtime-priority = 9" "high-priority = yes" "nice-level = -11" \
    >"$scratch/home/.config/pulse/daemon.conf"
  export SDL_THREAD_FORCE_REALTIME_TIME_CRITICAL=1
fi
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-level=debug \
  --log-target=file:"$scratch/pulse.log" \
  -L "module-null-sink sink_name=rec rate=48000 format=float32le channels=2" \
  -L "module-native-protocol-unix socket=$scratch/pulse/native" &
pids+=($!)
export PULSE_SERVER="unix:$scratch/pulse/native" PULSE_SINK=rec SDL_AUDIODRIVER=pulseaudio
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null || { echo "measure_timing: the sound server did not start ($scratch/pulse.log)" >&2; exit 1; }

# A display of our own: the first free number from 90.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

pactl info | grep -E "Server Version|Default Sink"
for b in "${buffers[@]}"; do
  echo "{\"AudioBufferFrames\": $b}" >"$scratch/settings.json"
  before=$(grep -c "end of underrun" "$scratch/pulse.log" || true)
  "$program" --reference "$scratch/music.f32" --monitor rec.monitor --settings "$scratch/settings.json" \
    --trace "$scratch/trace-$b.txt"
  after=$(grep -c "end of underrun" "$scratch/pulse.log" || true)
  echo "sound server: $((after - before)) underruns of the game's stream ended; load average $(cut -d' ' -f1-3 /proc/loadavg)"
done
if [ -n "${MEASURE_TIMING_KEEP:-}" ]; then
  mkdir -p "$MEASURE_TIMING_KEEP"
  cp "$scratch"/trace-*.txt "$scratch/pulse.log" "$MEASURE_TIMING_KEEP/"
fi
