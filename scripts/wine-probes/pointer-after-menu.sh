#!/usr/bin/env bash
# Builds the pointer probe with the Windows build's compiler and runs it under wine64 on a
# virtual X server with openbox, twice: the owned window shown by a key, then by the cover's
# pop-up menu. Each run moves the pointer onto the owned window, back onto the cover, and hides
# the owned window under the pointer; the probe's log shows which moves and leaves arrived.
#   scripts/wine-probes/pointer-after-menu.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
x86_64-w64-mingw32-g++ -std=c++20 -O1 -municode -mwindows -static \
  "$here/pointer-after-menu.cpp" -o "$work/probe.exe"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

run() {  # $1: key or menu
  local log="$work/$1.log"
  /usr/lib/wine/wine64 "$work/probe.exe" "Z:${log//\//\\}" &
  until xdotool search --onlyvisible --name '^cover$' >/dev/null 2>&1; do sleep 0.2; done
  sleep 1
  xdotool mousemove 1100 700 sleep 0.5 mousemove 1110 710 sleep 0.5
  if [ "$1" = menu ]; then
    xdotool click 3 sleep 1 key o sleep 1
  else
    xdotool key o sleep 1
  fi
  echo "-- the pointer onto the owned window" >>"$log"
  xdotool mousemove 640 400 sleep 1 mousemove 650 410 sleep 1
  echo "-- the pointer back onto the cover" >>"$log"
  xdotool mousemove 1100 700 sleep 1 mousemove 1110 710 sleep 1
  echo "-- the owned window hidden under the pointer" >>"$log"
  xdotool mousemove 640 400 sleep 0.5 key Escape sleep 1 mousemove 660 420 sleep 1
  xdotool key Escape sleep 1
  /usr/lib/wine/wineserver -k || true
  echo "== owned window shown by $1"
  cat "$log"
}

if [ -z "${PROBE_ON_DISPLAY:-}" ]; then
  PROBE_ON_DISPLAY=1 exec xvfb-run --auto-servernum \
    --server-args="-screen 0 1280x800x24 -nolisten tcp" \
    sh -c "openbox --sm-disable & sleep 1; exec '$0'"
fi
/usr/lib/wine/wineboot -i >/dev/null 2>&1 || true
run key
run menu
