#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs the whole test suite (unit, library,
# GUI and end-to-end tests) on a fresh virtual X server; then builds the Windows program and
# runs its tests under Wine (scripts/test-windows.sh); then builds the Linux program again
# with AddressSanitizer and UBSan and runs its suite once more under them
# (scripts/test-asan.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset linux -DORVANTA_BUILD_TESTS=ON
cmake --build --preset linux
scripts/run-under-x.sh ctest --preset linux "$@"
scripts/test-windows.sh "$@"
scripts/test-asan.sh "$@"
