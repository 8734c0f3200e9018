#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs the whole test suite: first the
# Windows program is built and the 64-bit build's unit tests run under wine64
# (scripts/test-windows.sh); then
# the Linux program's unit, library, GUI and end-to-end tests, with the end-to-end tests of
# the Windows exe under wine64, on a fresh virtual X server; then the short run of the
# end-to-end tests for the 32-bit exe under 32-bit Wine in qemu (label e2e-win32), on one of
# its own; last the Linux program again, built with AddressSanitizer and UBSan, and its suite
# once more under them (scripts/test-asan.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/test-windows.sh "$@"
cmake --preset linux -DORVANTA_BUILD_TESTS=ON \
  -DORVANTA_WINDOWS_PROGRAM="$PWD/build-win64/orvanta.exe" \
  -DORVANTA_WINDOWS32_PROGRAM="$PWD/build-win32/orvanta.exe"
cmake --build --preset linux
scripts/run-under-x.sh ctest --preset linux -LE e2e-win32 "$@"
# 32-bit Wine runs under qemu here (registered by install-deps.sh wine32); its cases bound
# each of their steps, and this bounds the whole run, should one of those bounds not hold.
# Wine's processes leave the test's session: whatever a run cut short leaves of them ends.
scripts/install-deps.sh wine32
status=0
timeout -k 30 2700 scripts/run-under-x.sh ctest --preset linux -L e2e-win32 "$@" || status=$?
WINEPREFIX=$PWD/build/wine32-e2e timeout -k 10 30 /usr/bin/wineserver -k 2>/dev/null || true
[ "$status" = 0 ] || exit "$status"
scripts/test-asan.sh "$@"
