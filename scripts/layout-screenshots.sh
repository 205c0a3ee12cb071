#!/usr/bin/env bash
# Draws the main window in several screen layouts, in the dark and the light
# skin, under a virtual X server, for a person to look at:
#   ./scripts/layout-screenshots.sh [folder]   (default build/screenshots/layouts)
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="$(realpath -m "${1:-build/screenshots/layouts}")"
mkdir -p "$OUT"
. scripts/lib-screens.sh
run_screen_program arrange_screen "$OUT"
