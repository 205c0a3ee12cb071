#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through ctest.
#   scripts/test.sh [ctest arguments]             release tree, build/release
#   scripts/test.sh --sanitize [ctest arguments]  every test in a Debug tree under
#     AddressSanitizer and UndefinedBehaviorSanitizer (build/sanitize), then
#     the fuzz targets, built by clang in build/fuzz, each for a bounded time
#   scripts/test.sh --sanitize-core [ctest arguments]  the same with only the
#     data road's tests (label "core": model, storage, comic, filters,
#     services, platform, generator) in the sanitizer tree; CI runs this one,
#     since the whole suite under the sanitizers outlasts its time on two cores
# Each stage (configure, build, tests of each tree) prints its wall time; with
# INKVAULT_STAGE_LOG set, the same lines are added to that file (.ci/run sums
# them up at the end).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

# stage <name> <command...>: runs the command and says how long it took,
# whether it passed or not.
stage() {
  local name="$1"
  shift
  local start=$SECONDS rc=0
  "$@" || rc=$?
  local line
  line=$(printf 'stage %-28s %6d s%s' "$name" $((SECONDS - start)) "$([ $rc -eq 0 ] || echo "  (failed, exit $rc)")")
  echo "$line"
  if [ -n "${INKVAULT_STAGE_LOG:-}" ]; then
    echo "$line" >>"$INKVAULT_STAGE_LOG"
  fi
  return $rc
}

# configure <dir> <cmake arguments...>: once, when the tree is new.
configure() {
  local dir="$1"
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  fi
}

# in_dir <dir> <command...>: the command run inside the folder, the script's
# own folder unchanged.
in_dir() {
  local dir="$1"
  shift
  (cd "$dir" && "$@")
}

jobs=$(nproc)

if [ "${1:-}" != "--sanitize" ] && [ "${1:-}" != "--sanitize-core" ]; then
  stage "release configure" configure build/release -DCMAKE_BUILD_TYPE=Release
  stage "release build" cmake --build build/release -j"$jobs"
  stage "release tests" in_dir build/release ctest --output-on-failure -j"$jobs" "$@"
  exit 0
fi
scope=all
if [ "$1" = "--sanitize-core" ]; then
  scope=core
fi
shift

stage "sanitize configure" configure build/sanitize -DCMAKE_BUILD_TYPE=Debug -DINKVAULT_SANITIZE=ON
# Exported here rather than through each test's properties: every test and
# every program a test starts inherits them.
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitizers/lsan.supp:print_suppressions=0"
if [ "$scope" = core ]; then
  stage "sanitize build (core)" cmake --build build/sanitize -j"$jobs" --target core_tests
  stage "sanitize tests (core)" in_dir build/sanitize ctest --output-on-failure -j"$jobs" -L core "$@"
else
  stage "sanitize build" cmake --build build/sanitize -j"$jobs"
  stage "sanitize tests" in_dir build/sanitize ctest --output-on-failure -j"$jobs" "$@"
fi

# libFuzzer comes with clang only. The tree builds no tests and no
# precompiled headers (clang's are tied to the folder, which ccache cannot
# share between clones); its compiles are few.
export CC=clang CXX=clang++
stage "fuzz configure" configure build/fuzz -DCMAKE_BUILD_TYPE=Debug -DINKVAULT_FUZZ=ON \
  -DINKVAULT_TESTS=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON
stage "fuzz build" cmake --build build/fuzz -j"$jobs" --target fuzz
stage "fuzz run" in_dir build/fuzz ctest --output-on-failure -j"$jobs" "$@"
