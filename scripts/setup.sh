#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo run need.
# Idempotent and non-interactive: packages already present are left alone.
set -euo pipefail

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

# fonts-wine holds Wine's own fonts: Marlett, which draws the caption buttons and the scroll
# bars, and the dialogs' MS Sans Serif. cmake/wine-run.sh links them into each Wine prefix,
# where Debian's Wine finds them.
# MinGW comes in both thread models: the tests need the posix one (GoogleTest's std::mutex),
# the players' programs are built with the win32 one, whose runtime has no thread library.
packages=(
  cmake ninja-build python3 g++ clang libclang-rt-14-dev googletest libbenchmark-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix g++-mingw-w64-i686-win32
  gcc-mingw-w64-i686-win32 binutils-mingw-w64-i686
  wine wine32:i386 fonts-wine xvfb x11-utils imagemagick zip unzip
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${SUDO[@]}" dpkg --add-architecture i386
fi
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q "${missing[@]}"
