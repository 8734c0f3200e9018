#!/bin/sh
# Runs its arguments under a fresh virtual X server (1280x800, 24-bit colour), e.g.
#   scripts/run-under-x.sh ctest --test-dir build --output-on-failure
# The end-to-end tests start their own window manager, so none is started here.
set -eu
if [ "$#" -eq 0 ]; then
  echo "usage: $0 command [arguments...]" >&2
  exit 2
fi
exec xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24 -nolisten tcp" "$@"
