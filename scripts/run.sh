#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program (build/orvanta).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset linux -DORVANTA_BUILD_TESTS=OFF >/dev/null
cmake --build --preset linux
exec build/orvanta
