#!/usr/bin/env bash
# Installs what is missing, builds, and installs the program for the current user, as a
# desktop program: the program in PREFIX/lib/orvanta/ (its orvanta.ini is written there), a
# link PREFIX/bin/orvanta, the menu entry, the icon and the AppStream metadata.
# scripts/uninstall.sh removes it again.
#   scripts/install.sh [PREFIX]       (PREFIX defaults to ~/.local)
set -euo pipefail
prefix=${1:-$HOME/.local}
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset linux -DORVANTA_BUILD_TESTS=OFF >/dev/null
cmake --build --preset linux
cmake --install build --prefix "$prefix"
