#!/usr/bin/env bash
# Runs a Windows test program under wine64 for ctest (the win64 preset's cross-compiling
# emulator), passing its output and exit status through. One exception: wine64's own Linux
# loader sometimes fails an assertion while the process exits ("Inconsistency detected by
# ld.so: dl-fini.c"), after the test program has finished and reported. When that is the
# only fault (the tests reported PASSED and none FAILED), the run counts as the tests said.
set -u
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
/usr/lib/wine/wine64 "$@" >"$out" 2>"$err"
status=$?
cat "$out"
cat "$err" >&2
if [ "$status" -ne 0 ] && grep -q 'Inconsistency detected by ld.so: dl-fini.c' "$err" &&
  grep -q '^\[  PASSED  \]' "$out" && ! grep -q '^\[  FAILED  \]' "$out"; then
  echo "wine-test-runner: wine64's loader failed at exit after the tests passed (status $status)" >&2
  exit 0
fi
exit "$status"
