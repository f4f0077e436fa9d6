#!/usr/bin/env bash
# Installs what the builds and tests need, from Debian's packages only, and prepares the
# mingw builds of libpng. Safe to run again: it does nothing that is already done.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/build/deps"

pkgs=(cmake ninja-build g++ clang
      mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix gcc-mingw-w64-x86-64-posix
      binutils-mingw-w64-x86-64 libz-mingw-w64-dev
      wine64 wine32:i386 xvfb x11-apps imagemagick xdotool fonts-liberation
      googletest libgtest-dev libgmock-dev libbenchmark-dev dpkg-dev)

# Each package is listed by its name and by its name with the architecture: dpkg names a package
# that can be installed for several architectures (libgtest-dev:amd64) only with it once a second
# architecture is there, and the list above names wine32 with its own.
missing=()
installed=$(dpkg-query -W -f='${Package} ${Status}\n${Package}:${Architecture} ${Status}\n' "${pkgs[@]}" 2>/dev/null || true)
for p in "${pkgs[@]}"; do
  grep -qxF "$p install ok installed" <<<"$installed" || missing+=("$p")
done

# libpng's source is fetched only when a mingw build of it is missing and neither the unpacked
# source nor the downloaded package is there to build it from.
need_png=0
for triple in x86_64-w64-mingw32 i686-w64-mingw32; do
  [ -f "$deps/$triple/lib/libpng16.a" ] || need_png=1
done
need_src=0
if [ $need_png = 1 ] && [ ! -d "$deps/libpng-src" ] && ! ls "$deps"/libpng1.6_*.dsc >/dev/null 2>&1; then
  need_src=1
fi

# The package lists are refreshed only for what is about to be fetched: packages to install, or
# a source package whose index (a deb-src entry's) the machine has not fetched yet.
src_list=/etc/apt/sources.list.d/lumo-src.sources
sudo=""; [ "$(id -u)" = 0 ] || sudo="sudo"
# The setup tools that must be 32-bit run under wine32, from Debian's i386 architecture
# (measured: about two minutes for the architecture's package lists and wine32 together).
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
need_update=0
[ ${#missing[@]} -gt 0 ] && need_update=1
if [ $need_src = 1 ]; then
  if [ ! -f "$src_list" ]; then
    # Source entries for the same archives the machine already uses.
    { for f in /etc/apt/sources.list.d/debian.sources; do
        [ -f "$f" ] && sed -e 's/^Types: deb$/Types: deb-src/' "$f"
      done; } | $sudo tee "$src_list" >/dev/null
    need_update=1
  fi
  ls /var/lib/apt/lists/*_Sources* >/dev/null 2>&1 || need_update=1
fi
if [ $need_update = 1 ]; then
  $sudo apt-get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

mkdir -p "$deps"
if [ $need_src = 1 ]; then
  (cd "$deps" && { apt-get source --download-only libpng1.6/bookworm || apt-get source --download-only libpng1.6; })
fi
if [ $need_png = 1 ] && [ ! -d "$deps/libpng-src" ]; then
  rm -rf "$deps/libpng-x"
  (cd "$deps" && dpkg-source -x "$(ls libpng1.6_*.dsc | head -n1)" libpng-x >/dev/null)
  mv "$deps/libpng-x" "$deps/libpng-src"
fi

# libpng 1.6 as a static library for each mingw target (a few seconds each).
for triple in x86_64-w64-mingw32 i686-w64-mingw32; do
  prefix="$deps/$triple"
  [ -f "$prefix/lib/libpng16.a" ] && continue
  tc="$root/cmake/toolchain-mingw64.cmake"
  [ $triple = i686-w64-mingw32 ] && tc="$root/cmake/toolchain-mingw32.cmake"
  rm -rf "$deps/build-png-$triple"
  cmake -S "$deps/libpng-src" -B "$deps/build-png-$triple" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$tc" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_FRAMEWORK=OFF \
    -DSKIP_INSTALL_FILES=ON >/dev/null
  cmake --build "$deps/build-png-$triple" --target install >/dev/null
  echo "setup: libpng built for $triple"
done
