#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through ctest.
#   scripts/test.sh [ctest arguments]             release tree, build/release
#   scripts/test.sh --sanitize [ctest arguments]  Debug tree under AddressSanitizer
#     and UndefinedBehaviorSanitizer, with the fuzz targets, built by clang in
#     build/sanitize
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
if [ "${1:-}" = "--sanitize" ]; then
  shift
  DIR=build/sanitize
  if [ ! -f "$DIR/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DINKVAULT_SANITIZE=ON -DINKVAULT_FUZZ=ON >/dev/null
  fi
  cmake --build "$DIR" -j"$(nproc)"
else
  DIR=build/release
  ./scripts/build.sh Release
fi
cd "$DIR"
ctest --output-on-failure -j"$(nproc)" "$@"
