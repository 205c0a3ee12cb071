#!/usr/bin/env bash
# Builds and starts our fake online services on 127.0.0.1 for trying the
# program by hand; it prints the address to give the program in
# INKVAULT_SERVICE_BASE. Arguments: the account's user name and password
# (default: demo demo). Stop it with Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/release/build.ninja ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build/release --target fake_services inkvault
exec ./build/release/tests/fake_services "$@"
