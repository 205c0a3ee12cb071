#!/usr/bin/env bash
# Builds the benchmarks (build/bench, Release, no tests) and runs the
# collection-file ones on a generated collection; never part of ctest.
#   scripts/bench.sh [N] [--seed S]      N comics, 100000 by default
# Prints the generator's, loader's and re-saver's times with their peak
# memory (/usr/bin/time -v), then the load and save benchmark beside a plain
# QDataStream read of the same values. The machine's load average comes
# first: timings on a busy machine are worth little.
set -euo pipefail
cd "$(dirname "$0")/.."
COUNT="${1:-100000}"
shift || true
DIR=build/bench
if [ ! -f "$DIR/build.ninja" ]; then
  cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DINKVAULT_BENCH=ON -DINKVAULT_TESTS=OFF >/dev/null
fi
cmake --build "$DIR" -j"${BENCH_JOBS:-4}" --target ikvgen bench_collection_file

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"

# Runs a program under /usr/bin/time -v and prints its output with the
# elapsed time and peak memory.
measured() {
  /usr/bin/time -v "$@" 2>"$WORK/time" || { cat "$WORK/time" >&2; return 1; }
  grep -E "Elapsed|Maximum resident|User time|System time" "$WORK/time" | sed 's/^\s*/  /'
}
measured "$DIR/bench/ikvgen" "$COUNT" "$WORK/gen.ikv" "$@"
ls -l "$WORK/gen.ikv" | awk '{ printf "  file size: %.1f MB\n", $5 / 1e6 }'
measured "$DIR/bench/ikvgen" --load "$WORK/gen.ikv"
measured "$DIR/bench/ikvgen" --resave "$WORK/gen.ikv" "$WORK/resaved.ikv"
cmp -s "$WORK/gen.ikv" "$WORK/resaved.ikv" && echo "  re-saved file identical" || echo "  re-saved file DIFFERS"
"$DIR/bench/bench_collection_file" "$COUNT" "$@" --dir "$WORK"
