#!/usr/bin/env bash
# Makes the desktop know the program for the current user: a launcher that
# opens a collection file with its path, and the collection file's type, so
# that opening such a file starts the program with it.
set -euo pipefail
cd "$(dirname "$0")/.."
PROGRAM="$(pwd)/build/release/inkvault"
DATA="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$DATA/applications" "$DATA/mime/packages"
sed "s|@PROGRAM@|$PROGRAM|" scripts/desktop/inkvault.desktop.in > "$DATA/applications/inkvault.desktop"
cp scripts/desktop/inkvault-collection.xml "$DATA/mime/packages/inkvault-collection.xml"
if command -v update-mime-database >/dev/null; then
  update-mime-database "$DATA/mime" >/dev/null 2>&1 || true
fi
if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$DATA/applications" >/dev/null 2>&1 || true
fi
if command -v xdg-mime >/dev/null; then
  xdg-mime default inkvault.desktop application/x-inkvault-collection >/dev/null 2>&1 || true
fi
