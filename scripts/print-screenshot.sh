#!/usr/bin/env bash
# Takes pictures of the first printed page of every print template in each
# of its looks under a virtual X server, for a person to look at:
#   ./scripts/print-screenshot.sh [folder]     (default build/screenshots)
# The settings of the run live in a temporary home; the user's are untouched.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="$(realpath -m "${1:-build/screenshots}")"
mkdir -p "$OUT"
. scripts/lib-screens.sh
run_screen_program print_screen "$OUT" "$(realpath assets/Templates)/"
ls "$OUT"/print_*.png
