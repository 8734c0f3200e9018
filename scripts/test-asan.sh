#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan (the `asan` preset, in build-asan/) and runs
# the whole test suite under them on a fresh virtual X server. Leaks are errors; only leaks
# inside third-party libraries are suppressed, with the list every test uses
# (tests/lsan-suppressions.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset asan
cmake --build --preset asan
scripts/run-under-x.sh ctest --preset asan "$@"
