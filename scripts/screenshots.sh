#!/usr/bin/env bash
# Takes pictures of the small dialogs in each look (dark, light, system)
# under a virtual X server, for a person to look at:
#   ./scripts/screenshots.sh [folder]     (default build/screenshots)
# The settings of the run live in a temporary home; the user's are untouched.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="$(realpath -m "${1:-build/screenshots}")"
. scripts/lib-screens.sh
run_screen_program dialog_screens "$OUT"
