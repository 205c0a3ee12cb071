#!/usr/bin/env bash
# Opening a collection in a fresh process, beside its floor in the same run:
#   bench/fresh-load.sh BUILD_DIR [N] [RUNS]
# Generates N comics (100000 by default) with ikvgen and the plain stream of
# the same records, then runs each step RUNS times (3) in a new process under
# /usr/bin/time -v: the load, reading the file and inflating its value blocks
# (the floor), the plain QDataStream read. Prints the best processor time
# (user + system) and peak memory of each, and the load's ratios to the
# others. The machine is shared: compare the ratios, not the times.
set -euo pipefail
BUILD="${1:?build folder}"
COUNT="${2:-100000}"
RUNS="${3:-3}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$BUILD/bench/ikvgen" "$COUNT" "$WORK/fresh.ikv" >/dev/null
"$BUILD/bench/bench_fresh_load" --write-plain "$COUNT" "$WORK/fresh.plain"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
printf "%d comics: collection file %.1f MB, plain file %.1f MB\n" "$COUNT" \
  "$(stat -c %s "$WORK/fresh.ikv" | awk '{print $1/1e6}')" "$(stat -c %s "$WORK/fresh.plain" | awk '{print $1/1e6}')"

# step NAME ARGS...: the best CPU seconds and peak MB of RUNS fresh processes.
step() {
  local name="$1"; shift
  local best="" peak=""
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -v "$BUILD/bench/bench_fresh_load" "$@" >"$WORK/out" 2>"$WORK/time"
    local cpu mem
    cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.2f", s }' "$WORK/time")
    mem=$(awk -F': ' '/Maximum resident/ { printf "%.0f", $2 / 1024 }' "$WORK/time")
    if [ -z "$best" ] || awk "BEGIN { exit !($cpu < $best) }"; then best=$cpu; fi
    if [ -z "$peak" ] || [ "$mem" -lt "$peak" ]; then peak=$mem; fi
  done
  printf "%-26s cpu best %6.2f s   peak %5d MB   (%s)\n" "$name" "$best" "$peak" "$(head -1 "$WORK/out" | sed 's/  */ /g')"
  eval "CPU_$name=$best; PEAK_$name=$peak"
}
step load --load "$WORK/fresh.ikv"
step floor --floor "$WORK/fresh.ikv"
step plain --plain "$WORK/fresh.plain"
step load_and_free --load "$WORK/fresh.ikv" --free
awk "BEGIN { printf \"load / floor cpu: %.2fx   load / plain cpu: %.2fx   load peak: %d MB (%.1f KB a comic)\n\", \
  $CPU_load / $CPU_floor, $CPU_load / $CPU_plain, $PEAK_load, $PEAK_load * 1024 / $COUNT }"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
