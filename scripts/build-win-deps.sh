#!/usr/bin/env bash
# Cross-builds the C libraries the Windows builds need from Debian's own source packages
# (Debian ships no mingw builds of them) and installs them as static libraries into a cache
# folder that later builds reuse:   scripts/build-win-deps.sh TRIPLET [tests]
# TRIPLET is i686-w64-mingw32 or x86_64-w64-mingw32. Always libjpeg (the program decodes
# JPEG with it); with `tests` also libpng and libtiff, with which the tests write their
# fixture pictures. Everything lands in $ORVANTA_WIN_DEPS/TRIPLET/ (lib/, include/), by
# default ~/.cache/orvanta-win-deps, outside the checkout so that a fresh clone reuses it.
# Needs root (or sudo) the first time, to enable source packages in apt.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
triplet=${1:?usage: $0 i686-w64-mingw32|x86_64-w64-mingw32 [tests]}
with_tests=${2:-}
case "$triplet" in
  i686-w64-mingw32) toolchain=$root/cmake/toolchains/mingw-i686.cmake ;;
  x86_64-w64-mingw32) toolchain=$root/cmake/toolchains/mingw-x86_64.cmake ;;
  *) echo "unknown target $triplet" >&2; exit 2 ;;
esac
cache=${ORVANTA_WIN_DEPS:-$HOME/.cache/orvanta-win-deps}
prefix=$cache/$triplet
sources=$cache/src
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# Source packages come from the same archive the machine's binary packages come from: the
# existing entries are copied with their type changed, so no host is named here.
enable_source_packages() {
  if apt-get source --print-uris libjpeg-turbo >/dev/null 2>&1; then return; fi
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $sudo tee /etc/apt/sources.list.d/orvanta-deb-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' |
      $sudo tee /etc/apt/sources.list.d/orvanta-deb-src.list >/dev/null
  fi
  $sudo apt-get update -qq
}

# The unpacked source folder of a Debian source package, fetched once.
source_folder() {
  local package=$1 folder=$2
  mkdir -p "$sources"
  if ! ls -d "$sources/$folder"-*/ >/dev/null 2>&1; then
    enable_source_packages
    # The newest version first; an archive may list a version whose files it lacks.
    local version
    for version in $(apt-cache showsrc "$package" | awk '/^Version:/ {print $2}' |
                     sort -V -r | uniq); do
      if (cd "$sources" && apt-get source -qq "$package=$version" >/dev/null 2>&1); then
        break
      fi
    done
  fi
  ls -d "$sources/$folder"-*/ | head -n 1
}

# Configures, builds and installs one CMake project for the target into the prefix.
build_and_install() {
  local name=$1 source=$2
  shift 2
  local build=$cache/build/$name-$triplet
  cmake -S "$source" -B "$build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >/dev/null
  cmake --build "$build" >/dev/null
  cmake --install "$build" >/dev/null
  echo "$name for $triplet in $prefix"
}

if [ ! -f "$prefix/lib/libjpeg.a" ]; then
  build_and_install libjpeg "$(source_folder libjpeg-turbo libjpeg-turbo)" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
fi

if [ "$with_tests" = "tests" ]; then
  if [ ! -f "/usr/$triplet/lib/libz.a" ]; then
    echo "libz-mingw-w64-dev is missing (scripts/install-deps.sh windows installs it)" >&2
    exit 1
  fi
  if [ ! -f "$prefix/lib/libpng.a" ]; then
    build_and_install libpng "$(source_folder libpng1.6 libpng1.6)" \
      -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_USE_STATIC_LIBS=ON
  fi
  if [ ! -f "$prefix/lib/libtiff.a" ]; then
    build_and_install libtiff "$(source_folder tiff tiff)" \
      -DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF \
      -Dtiff-docs=OFF -Dcxx=OFF -Djpeg=ON -Dzlib=ON -Djbig=OFF -Dlzma=OFF -Dzstd=OFF \
      -Dwebp=OFF -Dlerc=OFF -Dlibdeflate=OFF -Dpixarlog=OFF -DZLIB_USE_STATIC_LIBS=ON
  fi
fi
