#!/usr/bin/env bash
# The start-up comparison: builds the `bench` preset and runs the driver on a fresh Xvfb at
# 1920x1080 (no window manager), printing medians, ratios and the targets.
#   bench/run.sh [RUNS [targets|jpeg|bmp-tiff|progressive]]
#     RUNS measured runs per scenario after one warm-up (default 21: with fewer, the medians
#     swing by more than the targets' margins on a noisy machine); "targets" takes only the
#     scenarios the targets name (no progressive JPEG, BMP or TIFF), for quicker comparisons;
#     "jpeg" takes the bare windows and the JPEG rows of the program and the viewers;
#     "bmp-tiff" the bare windows and the program's BMP and TIFF rows (no viewers, no djpeg);
#     "progressive" the bare windows, the program's progressive JPEG row and djpeg's.
#   ORVANTA_COMPARE=NAME=PROGRAM[:...] adds other builds' BMP, TIFF and progressive JPEG rows,
#     measured in the same rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench --target startup_bench decode_bench
build=build-bench
exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24 -nolisten tcp" \
  "$build/bench/startup_bench" "$build/orvanta" "$build/bench/bare_x_window" \
  "$build/bench/bare_qt_window" "${1:-21}" ${2:+"$2"}
