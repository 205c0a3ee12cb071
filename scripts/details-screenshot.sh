#!/usr/bin/env bash
# Takes pictures of a comic's details page in each look of the default
# template under a virtual X server, for a person to look at:
#   ./scripts/details-screenshot.sh [folder]     (default build/screenshots)
# The settings of the run live in a temporary home; the user's are untouched.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="$(realpath -m "${1:-build/screenshots}")"
mkdir -p "$OUT"
. scripts/lib-screens.sh
run_screen_program details_screen "$OUT" "$(realpath assets/Templates)/"
ls "$OUT"/details_*.png
