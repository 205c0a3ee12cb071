#!/usr/bin/env bash
# Takes pictures of the small dialogs in each look (dark, light, system),
# and of every window the main window's File, Edit and Tools menus open in
# the dark and the light look at the default and a larger font, under a
# virtual X server, for a person to look at:
#   ./scripts/screenshots.sh [folder]     (default build/screenshots)
# The run ends with an error, after its pictures, when a text is wider than
# its label or button (the texts are listed).
# The settings of the run live in a temporary home; the user's are untouched.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="$(realpath -m "${1:-build/screenshots}")"
. scripts/lib-screens.sh
run_screen_program dialog_screens "$OUT"
run_screen_program menu_screens "$OUT"
