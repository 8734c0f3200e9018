#!/usr/bin/env bash
# Builds the Windows program with mingw-w64: the 32-bit release exe (build-win32/orvanta.exe),
# whose end-to-end tests run with the Linux build's (scripts/test.sh, label e2e-win32), and the
# same sources as a 64-bit build with the test suite (build-win64/), whose tests run under
# wine64 in a Wine prefix of their own (build-win64/wineprefix).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
cmake --preset win32
cmake --build --preset win32
cmake --preset win64
cmake --build --preset win64

# One Wine prefix and one wineserver for the whole run: the prefix is made once, and the
# server stays up between test programs instead of starting again for each of them.
export WINEPREFIX=$PWD/build-win64/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
mkdir -p "$WINEPREFIX"
"$wineserver" -k 2>/dev/null || true  # a server left from an earlier run
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
timeout -k 10 900 "$wine" wineboot -i >/dev/null 2>&1
ctest --preset win64 -j 2 -LE win32-windows "$@"
# The backend's tests with real windows need an X display for Wine's graphics driver. Wine's
# desktop window belongs to the server's session and keeps the display (none) it was made
# with, so they run in a session of their own.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w
scripts/run-under-x.sh ctest --preset win64 -L win32-windows "$@"
