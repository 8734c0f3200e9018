#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs the whole test suite: first the
# Windows program is built and the 64-bit build's unit tests run under wine64
# (scripts/test-windows.sh); then
# the Linux program's unit, library, GUI and end-to-end tests, with the end-to-end tests of
# the Windows exe under wine64, on a fresh virtual X server; last the Linux program again,
# built with AddressSanitizer and UBSan, and its suite once more under them
# (scripts/test-asan.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/test-windows.sh "$@"
cmake --preset linux -DORVANTA_BUILD_TESTS=ON \
  -DORVANTA_WINDOWS_PROGRAM="$PWD/build-win64/orvanta.exe"
cmake --build --preset linux
scripts/run-under-x.sh ctest --preset linux "$@"
scripts/test-asan.sh "$@"
