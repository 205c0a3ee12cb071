#!/usr/bin/env bash
# Takes a picture of the main window opened on a collection file under a
# virtual X server, for a person to look at:
#   ./scripts/main-screenshot.sh <collection file> [picture]   (default build/screenshots/main.png)
# The settings of the run live in a temporary home; the user's are untouched.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  echo "usage: $0 <collection file> [picture.png]" >&2
  exit 2
fi
FILE="$(realpath "$1")"
OUT="$(realpath -m "${2:-build/screenshots/main.png}")"
mkdir -p "$(dirname "$OUT")"
./scripts/install-deps.sh --screenshots
if [ ! -f build/release/build.ninja ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build/release --target main_screen -j4 >/dev/null
HOME_DIR="$(mktemp -d)"
trap 'rm -rf "$HOME_DIR"' EXIT
mkdir -p "$HOME_DIR/runtime" && chmod 700 "$HOME_DIR/runtime"
HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/.config" XDG_DATA_HOME="$HOME_DIR/.local/share" \
XDG_RUNTIME_DIR="$HOME_DIR/runtime" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" ./build/release/tests/main_screen "$FILE" "$OUT"
echo "$OUT"
