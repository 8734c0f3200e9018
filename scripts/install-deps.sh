#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, run and test, when missing.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config
  qt6-base-dev libjpeg62-turbo-dev libtiff-dev libpng-dev
  # the toolkit's own texts (file dialog, standard context menus) in Japanese
  qt6-translations-l10n
  # xcb: the Qt backend sets a window's first frame as its X background and covers the
  # screen while Qt starts (RandR tells the monitors; SHAPE lets clicks through)
  libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-shape0-dev
  # Xlib: Qt's X connection goes through it; the backend replaces its broken-connection handler
  libx11-dev
  # the Japanese interface font
  fonts-ipafont-gothic
  # tests: GoogleTest, an X server with a window manager, and X client libraries
  libgtest-dev libgmock-dev
  xvfb xauth openbox xdotool x11-utils libx11-dev libxfixes-dev libxtst-dev
  # tests: the screenshots taken on request ($ORVANTA_E2E_SCREENSHOTS) and by hand (import)
  imagemagick
  # tests: the desktops the cover is tried under (window managers, panels, a private bus)
  xfwm4 xfce4-panel icewm fluxbox mutter dbus-daemon
  # tests: the Wayland desktops, each run headless with XWayland as a user's session is (Qt's
  # Wayland platform installed, as on those desktops; KWin with Plasma's decorations); xhost
  # lets the test's user onto an XWayland started by another; grim, KWin's and Mutter's D-Bus
  # interfaces (Mutter's through PipeWire and GStreamer) and weston-screenshooter give each
  # compositor's own screenshot
  sway kwin-wayland breeze weston xwayland qt6-wayland x11-xserver-utils grim
  pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good
  # installing: icotool makes the menu icon's PNGs from the program's icon; the validators
  # of desktop entries and AppStream metadata, and the icon theme's index and cache tool
  icoutils desktop-file-utils appstream hicolor-icon-theme gtk-update-icon-cache
  # what every desktop machine has: a session-bus launcher for the X display and the
  # accessibility bus; the tests must give the same result with them as without
  dbus-x11 at-spi2-core
)
# `install-deps.sh bench` adds what the benchmarks need: Google Benchmark, the X Damage
# extension's client library, djpeg, the decoding reference, and the full-screen picture
# viewers the pictures are compared with.
if [ "${1:-}" = "bench" ]; then
  packages+=(libbenchmark-dev libxdamage-dev libjpeg-turbo-progs feh nsxiv)
fi
# `install-deps.sh windows` adds what the Windows builds and their tests need: the mingw-w64
# compilers (-posix threads: GoogleTest needs std::mutex), nasm for libjpeg's SIMD code, zlib
# for Windows, the tools that fetch and unpack Debian's source packages, GoogleTest's
# sources, Wine, and the Mincho font Wine's Japanese font replacements name.
if [ "${1:-}" = "windows" ]; then
  packages+=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686
    binutils-mingw-w64-x86-64 nasm libz-mingw-w64-dev dpkg-dev googletest wine wine64
    fonts-ipafont-mincho)
fi

# `install-deps.sh wine32` adds 32-bit Wine and qemu's user-mode emulation, with which the
# 32-bit exe's end-to-end tests (label e2e-win32) run here, and registers qemu for i386
# programs (below).
if [ "${1:-}" = "wine32" ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    sudo_arch=""
    if [ "$(id -u)" -ne 0 ]; then sudo_arch="sudo"; fi
    $sudo_arch dpkg --add-architecture i386
  fi
  packages+=(qemu-user-static wine32:i386 wine32-preloader:i386)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian ships no Windows builds of libjpeg, libpng and libtiff: they are cross-built once from
# its source packages into ~/.cache/orvanta-win-deps (the 64-bit build also runs the tests,
# which write their fixture pictures with libpng and libtiff).
if [ "${1:-}" = "windows" ]; then
  scripts_folder=$(dirname "$0")
  "$scripts_folder/build-win-deps.sh" i686-w64-mingw32
  "$scripts_folder/build-win-deps.sh" x86_64-w64-mingw32 tests
fi

# This kind of machine runs no 32-bit code natively, and Debian registers no emulator for i386
# programs on amd64: qemu's user-mode emulation is registered for them, until the next boot.
if [ "${1:-}" = "wine32" ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
    $sudo mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  fi
  if [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' |
      $sudo tee /proc/sys/fs/binfmt_misc/register >/dev/null
  fi
fi
