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
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

# configure <dir> <cmake arguments...>: once, when the tree is new.
configure() {
  local dir="$1"
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  fi
}

if [ "${1:-}" != "--sanitize" ] && [ "${1:-}" != "--sanitize-core" ]; then
  ./scripts/build.sh Release
  cd build/release
  exec ctest --output-on-failure -j"$(nproc)" "$@"
fi
scope=all
if [ "$1" = "--sanitize-core" ]; then
  scope=core
fi
shift

configure build/sanitize -DCMAKE_BUILD_TYPE=Debug -DINKVAULT_SANITIZE=ON
# Exported here rather than through each test's properties: every test and
# every program a test starts inherits them.
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitizers/lsan.supp:print_suppressions=0"
if [ "$scope" = core ]; then
  cmake --build build/sanitize -j"$(nproc)" --target core_tests
  (cd build/sanitize && ctest --output-on-failure -j"$(nproc)" -L core "$@")
else
  cmake --build build/sanitize -j"$(nproc)"
  (cd build/sanitize && ctest --output-on-failure -j"$(nproc)" "$@")
fi

# libFuzzer comes with clang only. The tree builds no tests and no
# precompiled headers (clang's are tied to the folder, which ccache cannot
# share between clones); its compiles are few.
CC=clang CXX=clang++ configure build/fuzz -DCMAKE_BUILD_TYPE=Debug -DINKVAULT_FUZZ=ON \
  -DINKVAULT_TESTS=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON
cmake --build build/fuzz -j"$(nproc)" --target fuzz
(cd build/fuzz && ctest --output-on-failure -j"$(nproc)" "$@")
