#!/usr/bin/env bash
# Opening a collection in a fresh process, beside its floor in the same run:
#   bench/fresh-load.sh BUILD_DIR [N | FILE] [RUNS]
# Generates N comics (100000 by default) with ikvgen, or takes an ikvgen
# FILE of N comics, and the plain stream of the same records, then runs each
# step RUNS times (3) in a new process under /usr/bin/time -v: the load, the
# load with the item pool on small pages only, reading the file and inflating
# its value blocks (the floor), the plain QDataStream read. Prints the best
# processor time (user + system, and system alone) and peak memory of each,
# and the load's ratios to the others beside the goal (at most 2x the floor).
# The machine is shared: compare the ratios, not the times.
set -euo pipefail
BUILD="${1:?build folder}"
COUNT="${2:-100000}"
RUNS="${3:-3}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
if [ -f "$COUNT" ]; then
  ln -s "$(realpath "$COUNT")" "$WORK/fresh.ikv"
  COUNT=$("$BUILD/bench/ikvgen" --load "$WORK/fresh.ikv" | awk '{ print $2 }')
else
  "$BUILD/bench/ikvgen" "$COUNT" "$WORK/fresh.ikv" >/dev/null
fi
"$BUILD/bench/bench_fresh_load" --write-plain "$COUNT" "$WORK/fresh.plain"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
printf "%d comics: collection file %.1f MB, plain file %.1f MB\n" "$COUNT" \
  "$(stat -L -c %s "$WORK/fresh.ikv" | awk '{print $1/1e6}')" "$(stat -c %s "$WORK/fresh.plain" | awk '{print $1/1e6}')"

# step NAME ARGS...: the best CPU seconds and peak MB of RUNS fresh processes.
step() {
  local name="$1"; shift
  local best="" peak="" sys=""
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -v "$BUILD/bench/bench_fresh_load" "$@" >"$WORK/out" 2>"$WORK/time"
    local cpu mem system
    cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.2f", s }' "$WORK/time")
    system=$(awk -F': ' '/System time/ { printf "%.2f", $2 }' "$WORK/time")
    mem=$(awk -F': ' '/Maximum resident/ { printf "%.0f", $2 / 1024 }' "$WORK/time")
    if [ -z "$best" ] || awk "BEGIN { exit !($cpu < $best) }"; then best=$cpu; sys=$system; fi
    if [ -z "$peak" ] || [ "$mem" -lt "$peak" ]; then peak=$mem; fi
  done
  printf "%-26s cpu best %6.2f s (sys %5.2f)   peak %5d MB   (%s)\n" "$name" "$best" "$sys" "$peak" \
    "$(head -1 "$WORK/out" | sed 's/  */ /g')"
  eval "CPU_$name=$best; PEAK_$name=$peak"
}
step load --load "$WORK/fresh.ikv"
step load_small_pages --load "$WORK/fresh.ikv" --small-pages
step floor --floor "$WORK/fresh.ikv"
step plain --plain "$WORK/fresh.plain"
step load_and_free --load "$WORK/fresh.ikv" --free
awk "BEGIN { r = $CPU_load / $CPU_floor; printf \"load / floor cpu: %.2fx (goal at most 2x: %s)   load / plain cpu: %.2fx   load peak: %d MB (%.1f KB a comic)\n\", \
  r, r <= 2 ? \"met\" : \"NOT met\", $CPU_load / $CPU_plain, $PEAK_load, $PEAK_load * 1024 / $COUNT }"
awk "BEGIN { printf \"small pages / huge pages cpu: %.2fx   peak %d MB against %d MB\n\", \
  $CPU_load_small_pages / $CPU_load, $PEAK_load_small_pages, $PEAK_load }"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
