#!/usr/bin/env bash
# Runs one libFuzzer target for a number of seconds, starting from its generated seeds and
# the corpus earlier runs grew:   fuzz/run.sh TARGET SECONDS
# TARGET is one of: ini bmp ico jpeg tiff file_ext metafile. Needs clang and libclang-rt-14-dev.
# A crash leaves its input in build-fuzz/crashes/TARGET/; make it a unit test case (tests/unit/).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$#" -ne 2 ]; then
  echo "usage: $0 TARGET SECONDS (TARGET: ini bmp ico jpeg tiff file_ext metafile)" >&2
  exit 2
fi
target=$1
seconds=$2
if ! command -v clang++ >/dev/null; then
  echo "fuzzing needs clang++ and libclang-rt-14-dev (apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${target}_fuzzer" fuzz_seeds
build=build-fuzz
"$build/fuzz/fuzz_seeds" "$build/seeds"
mkdir -p "$build/corpus/$target" "$build/crashes/$target" "$build/seeds/$target"

# The program's promises bound each input: no hang (10 s is far above any honest decode of a
# fuzz-sized file), no single allocation beyond the largest raster allowed (2^26 pixels, exactly
# 256 MiB, which a tiny RLE bitmap may rightly ask for), and a decode's memory within the raster
# plus the decoders' own 256 MiB caps (sanitizer overhead included).
exec "$build/fuzz/${target}_fuzzer" \
  -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=257 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="$build/crashes/$target/" \
  "$build/corpus/$target" "$build/seeds/$target"
