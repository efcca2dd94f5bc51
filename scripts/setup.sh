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
  cmake ninja-build python3 g++ clang clang-format libclang-rt-14-dev googletest libbenchmark-dev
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

# Another package manager at work (an unattended upgrade, a second setup) holds its lock for a
# while: wait up to this many seconds for it rather than fail at once.
lock_timeout=600

# apt-get install waits for the lock by itself (DPkg::Lock::Timeout). apt-get update does not
# wait for its package lists' lock: update_package_lists starts it again every 5 s while it
# fails on a lock, and shows the output of its last try.
apt_wait=(-o DPkg::Lock::Timeout="$lock_timeout")
update_package_lists() {
  local deadline=$((SECONDS + lock_timeout)) output status
  while :; do
    status=0
    output=$(LC_ALL=C "${SUDO[@]}" apt-get "${apt_wait[@]}" update -q 2>&1) || status=$?
    if [ "$status" -eq 0 ] || ! grep -qE 'Could not get lock|Unable to lock' <<<"$output" ||
      [ "$SECONDS" -ge "$deadline" ]; then
      printf '%s\n' "$output"
      return "$status"
    fi
    echo "setup: apt-get update waits for another package manager to let go of its lock"
    sleep 5
  done
}

echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${SUDO[@]}" dpkg --add-architecture i386
fi
update_package_lists
"${SUDO[@]}" apt-get "${apt_wait[@]}" install -y -q "${missing[@]}"
