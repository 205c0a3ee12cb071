#!/usr/bin/env bash
# Takes pictures of the small dialogs in each look (dark, light, system)
# under a virtual X server, for a person to look at:
#   ./scripts/screenshots.sh [folder]     (default build/screenshots)
# The settings of the run live in a temporary home; the user's are untouched.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="$(realpath -m "${1:-build/screenshots}")"
./scripts/install-deps.sh --screenshots
if [ ! -f build/release/build.ninja ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build/release --target dialog_screens -j4 >/dev/null
HOME_DIR="$(mktemp -d)"
trap 'rm -rf "$HOME_DIR"' EXIT
mkdir -p "$HOME_DIR/runtime" && chmod 700 "$HOME_DIR/runtime"
HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/.config" XDG_DATA_HOME="$HOME_DIR/.local/share" \
XDG_RUNTIME_DIR="$HOME_DIR/runtime" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" ./build/release/tests/dialog_screens "$OUT"
