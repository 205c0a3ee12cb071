#!/usr/bin/env bash
# Installs what is missing, builds a release build, makes the desktop open
# collection files with it and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh Release
./scripts/install-desktop.sh
exec ./build/release/inkvault "$@"
