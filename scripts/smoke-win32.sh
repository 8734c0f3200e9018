#!/usr/bin/env bash
# A smoke run of the 32-bit Windows program (build-win32/orvanta.exe) under 32-bit Wine.
# This kind of machine runs no 32-bit code natively, so Wine runs under qemu's user-mode
# emulation, registered for i386 programs here. The run: a fresh folder with an orvanta.ini,
# the program shows its black cover over the whole screen, a close request ends it with
# status 0, and the settings file it wrote back holds the values it read. (Only black: under
# qemu, 32-bit Wine leaves a white cover's window black on screen; the 64-bit build's tests
# check every colour.)
# Run under an X server: scripts/run-under-x.sh scripts/smoke-win32.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
exe=$root/build-win32/orvanta.exe
[ -f "$exe" ] || { echo "no $exe: build it with cmake --preset win32 first" >&2; exit 1; }
scripts/install-deps.sh win32-smoke

# qemu for i386 programs: Debian registers none on amd64, so it is registered here.
if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
fi
if [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
    > /proc/sys/fs/binfmt_misc/register
fi

# What the run is doing, with the seconds since it began: the log shows where time went.
started=$SECONDS
say() { echo "win32 smoke [$((SECONDS - started)) s]: $*" >&2; }
# Every step that runs Wine or talks to the X server has a bound: under qemu a Wine process
# can hang for good, and a hang must become a failure of that step, not of the whole run.
bounded() { timeout -k 10 "$@"; }

export WINEPREFIX=$root/build-win32/wineprefix WINEARCH=win32 WINEDEBUG=-all
# No debugger for a crashing process (winedbg would wait, under qemu, for minutes): it ends.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
wine=/usr/lib/wine/wine
wineserver=/usr/lib/wine/wineserver
mkdir -p "$WINEPREFIX"
# Every process of the prefix ends, also those a crash left without their server (they would
# otherwise run on under qemu): before the run, after a failed start and at the end.
end_wine() {
  bounded 30 "$wineserver" -k 2>/dev/null || true
  pkill -9 -f '^/usr/bin/qemu-i386-static /usr/lib/wine/' 2>/dev/null || true
  pkill -9 -f '^/usr/lib/wine/wineserver' 2>/dev/null || true
}
end_wine
trap 'end_wine; [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true' EXIT
# The prefix, made or updated; qemu prints traps of Wine's background threads that Wine
# handles itself, so the output is noise. Then the wait until every process that started
# with it, and the server, have ended: Wine's desktop process (explorer.exe), which owns the
# X window of the Windows desktop, ends a moment after the last program, and a program started
# while it ends still uses that window and dies on Wine's X error (BadWindow on X_UnmapWindow);
# under qemu that moment lasts seconds. The program then starts as on a fresh login.
# A prefix that wineboot did not finish within its bound is made again from nothing.
say "making the Wine prefix"
prefix_ready=""
for _ in 1 2 3; do
  if bounded 600 "$wine" wineboot -i >/dev/null 2>&1 && bounded 300 "$wineserver" -w; then
    prefix_ready=yes
    break
  fi
  say "wineboot did not finish; the prefix is made again"
  end_wine
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
done
[ -n "$prefix_ready" ] || { say "32-bit Wine under qemu could not make its prefix three times"; exit 1; }
say "the prefix is ready"

openbox >/dev/null 2>&1 &
wm=$!
sleep 2  # the window manager has taken over the screen before the program maps its window
settings=$(printf '[Window]\r\nColor=0\r\nImageFile=C:\\a.jpg\r\n[Protect]\r\nProtect=shift\r\n')
screen=$(bounded 30 xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')

# On failure the folder stays, with a screenshot, for a look at what was shown.
fail() {
  bounded 60 import -window root "$folder/screen.png" 2>/dev/null || true
  say "$* (see $folder); the program's output ends with:"
  tail -n 20 "$folder/output.txt" >&2 || true
  end_program
  exit 1
}

# The program's end, asked for and then forced: a Wine process hung under qemu may never
# handle SIGTERM, and waiting for it would wait for good.
end_program() {
  kill "$program" 2>/dev/null || true
  for _ in $(seq 1 10); do
    kill -0 "$program" 2>/dev/null || break
    sleep 1
  done
  kill -9 "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
}

# Wine's own failures under qemu, as the program's output shows them: Wine dies on its X
# error (BadWindow on X_UnmapWindow of a window of the program's first connection), or the
# wineserver crashes and a Wine client loses it ("wineserver crashed", "wine client error").
# Wine's background processes write to the same output and sometimes crash without harm, so
# these count only when the program itself ended or never showed its cover.
wine_failed_on_its_own() {
  grep -q 'BadWindow' "$1" && grep -q 'X_UnmapWindow' "$1" && return 0
  grep -q -e 'wineserver crashed' -e 'wine client error' "$1"
}

# The program's end after one of those failures of Wine's: returns 2 (start again), or fails.
wine_failure_or() {
  end_program
  wine_failed_on_its_own "$folder/output.txt" && return 2
  fail "$@"
}

# The close request, as a window manager's close button sends it: WM_DELETE_WINDOW straight
# to the cover (the window manager does not manage a full-screen pop-up window).
send_close_request() {
bounded 30 /usr/bin/python3 - "$cover" <<'PYTHON'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x.XOpenDisplay(None)
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[1], 0)
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, event.xclient.window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
PYTHON
}

# One start: the program in a fresh folder shows its cover (a window titled "Orvanta" of the
# whole screen's size at the origin, all black), ends with 0 on a close request and leaves the
# settings it read. Returns 2 when Wine under qemu failed on its own on the way.
run_once() {
  folder=$(mktemp -d /tmp/orvanta-win32-smoke.XXXXXX)
  cp "$exe" "$folder/orvanta.exe"
  printf '%s' "$settings" > "$folder/orvanta.ini"
  (cd "$folder" && exec "$wine" orvanta.exe) >"$folder/output.txt" 2>&1 &
  program=$!
  say "the program is started in $folder"
  cover=""
  for _ in $(seq 1 120); do
    # awk reads to the end: leaving early would end xwininfo with SIGPIPE, a failure here.
    cover=$(bounded 30 xwininfo -root -tree |
      awk -v size="$screen+0+0" '/"Orvanta"/ && index($0, size) && !found {print $1; found = 1}')
    [ -n "$cover" ] && break
    kill -0 "$program" 2>/dev/null || { wine_failure_or "the program ended before showing its cover"; return; }
    sleep 1
  done
  if [ -z "$cover" ]; then
    # Still running without its window after 120 s: 32-bit Wine under qemu hangs on some cold
    # starts without a message. Started again like its other failures; one that is the
    # program's own fails on every start, and eight in a row fail the smoke.
    end_program
    say "no cover window of $screen at the origin within 120 s"
    return 2
  fi
  say "the cover is shown"

  black=""
  for _ in $(seq 1 30); do
    # The brightest channel of any pixel on the screen: 0 only when every pixel is black.
    brightest=$(bounded 60 import -window root png:- 2>/dev/null | convert png:- -format '%[fx:maxima]' info: || true)
    if [ "$brightest" = "0" ]; then black=yes; break; fi
    sleep 1
  done
  [ -n "$black" ] || fail "the screen is not all black"

  kill -0 "$program" 2>/dev/null || { wine_failure_or "the program ended before the close request"; return; }
  send_close_request || { wine_failure_or "the close request did not reach the cover"; return; }
  status=""
  for _ in $(seq 1 60); do
    if ! kill -0 "$program" 2>/dev/null; then
      wait "$program" && status=0 || status=$?
      break
    fi
    sleep 1
  done
  [ -n "$status" ] || fail "the program did not end within 60 s of the close request"
  if [ "$status" != 0 ]; then
    wine_failed_on_its_own "$folder/output.txt" && return 2
    fail "the program ended with status $status"
  fi
  [ "$(cat "$folder/orvanta.ini")" = "$settings" ] || fail "orvanta.ini is not as expected: $(od -c "$folder/orvanta.ini" | head)"
  rm -rf "$folder"
}

# Only those failures of Wine's are started again, each time reported, after every process
# of the prefix has been ended (the next start is a cold one); any other failure fails the
# smoke at once.
for attempt in 1 2 3 4 5 6 7 8; do
  result=0
  run_once || result=$?
  [ "$result" = 0 ] && break
  [ "$attempt" = 8 ] && fail "Wine failed on its own on eight starts in a row"
  ((SECONDS - started < 1800)) || fail "Wine failed on its own on every start for 30 minutes"
  say "start $attempt: Wine under qemu failed on its own (output kept in $folder); starting again"
  end_wine
  bounded 300 "$wineserver" -w || true
done
say "the 32-bit exe showed its black cover, ended with 0 on a close request and saved the settings it read"
