#!/usr/bin/env bash
# Takes a picture of the main window opened on a collection file under a
# virtual X server, for a person to look at:
#   ./scripts/main-screenshot.sh <collection file> [picture]   (default build/screenshots/main.png)
# The settings of the run live in a temporary home; the user's are untouched.
# The window is shown on a copy of the collection file: the file itself is
# never written (the window's close saves what it opened).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  echo "usage: $0 <collection file> [picture.png]" >&2
  exit 2
fi
FILE="$(realpath "$1")"
OUT="$(realpath -m "${2:-build/screenshots/main.png}")"
mkdir -p "$(dirname "$OUT")"
. scripts/lib-screens.sh
run_screen_program main_screen "$FILE" "$OUT"
echo "$OUT"
