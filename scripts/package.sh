#!/usr/bin/env bash
# Builds the release archives into dist/: orvanta-VERSION-linux-x86_64.tar.gz (the Linux
# program and the README) and orvanta-VERSION-win32.zip (the 32-bit Windows program and a
# short read-me), with cpack from the `linux` and `win32` builds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-deps.sh windows
cmake --preset linux -DORVANTA_BUILD_TESTS=OFF >/dev/null
cmake --build --preset linux
cmake --preset win32 >/dev/null
cmake --build --preset win32
mkdir -p dist
for build in build build-win32; do
  # What the build's `archive` component installs.
  cpack --config "$build/CPackConfig.cmake" -B "$PWD/dist"
done
rm -rf dist/_CPack_Packages
