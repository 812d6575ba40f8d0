#!/usr/bin/env bash
# Installs every package the build, the tests and the run command need, on a stock Debian
# machine as root. Idempotent: packages already present are not touched again, and nothing
# system-wide is reconfigured (the toolchain files name the posix-thread mingw compilers by their
# full names, the fuzz build calls the unversioned clang).
set -euo pipefail

# Debian's unversioned packages follow the distribution's default compiler, so the next release
# needs no change here: clang for the fuzzers, libclang-rt-dev for libFuzzer's runtime.
packages=(cmake ninja-build g++ clang libclang-rt-dev googletest libgtest-dev libgmock-dev
          libbenchmark-dev g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
          binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
          wine wine64 wine32:i386 xvfb xauth xdotool imagemagick x11-utils zip procps python3)

have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Another apt or dpkg (an unattended upgrade, a second engineer) may hold the package manager's
# locks: wait for it to finish, never break its lock.
apt_wait() {
  local deadline=$((SECONDS + ${TAVREL_APT_LOCK_WAIT:-900})) out
  while :; do
    if out=$(apt-get -o DPkg::Lock::Timeout=60 "$@" 2>&1); then return 0; fi
    if ! grep -qi "could not get lock\|unable to acquire\|is another process using it" <<<"$out" ||
       [ $SECONDS -ge $deadline ]; then
      echo "$out" >&2
      return 1
    fi
    echo "apt is busy (another package manager holds its lock); waiting" >&2
    sleep 5
  done
}

fresh_arch=""
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  fresh_arch=1
fi

need=()
for p in "${packages[@]}"; do
  have "$p" || need+=("$p")
done

if [ ${#need[@]} -gt 0 ] || [ -n "$fresh_arch" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt_wait update -qq
  if [ ${#need[@]} -gt 0 ]; then
    echo "installing: ${need[*]}"
    apt_wait install -y -qq --no-install-recommends "${need[@]}"
  fi
fi

# What the build calls by name must now be there.
missing=()
for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-gcc-posix i686-w64-mingw32-g++-posix \
            i686-w64-mingw32-gcc-posix x86_64-w64-mingw32-windres i686-w64-mingw32-windres \
            i686-w64-mingw32-dlltool clang clang++ cmake ninja; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: still missing after installing: ${missing[*]}" >&2
  exit 1
fi
