#!/usr/bin/env bash
# Configures and builds into build/<type> (Release by default).
set -euo pipefail
cd "$(dirname "$0")/.."
TYPE="${1:-Release}"
DIR="build/${TYPE,,}"
if [ ! -f "$DIR/build.ninja" ]; then
  cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE="$TYPE" >/dev/null
fi
cmake --build "$DIR" -j"$(nproc)"
