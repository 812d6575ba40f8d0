#!/usr/bin/env bash
# Installs every package the build, the tests and the run command need, on a stock Debian
# machine as root. Idempotent: packages already present are not touched again.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  rm -f /var/lib/apt/lists/lock
  fresh_arch=1
fi

for p in cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev libgmock-dev \
         libbenchmark-dev g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix \
         binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 \
         wine wine64 wine32:i386 xvfb xauth xdotool imagemagick x11-utils zip procps; do
  have "$p" || need+=("$p")
done

if [ ${#need[@]} -gt 0 ] || [ -n "${fresh_arch:-}" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  if [ ${#need[@]} -gt 0 ]; then
    echo "installing: ${need[*]}"
    apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
  fi
fi

# The posix-thread flavour of mingw keeps std::thread and friends available; make it the default
# so that plain x86_64-w64-mingw32-g++ means the same compiler everywhere.
for t in x86_64-w64-mingw32 i686-w64-mingw32; do
  for l in g++ gcc; do
    if [ -x "/usr/bin/$t-$l-posix" ] && [ "$(readlink -f /usr/bin/$t-$l)" != "/usr/bin/$t-$l-posix" ]; then
      update-alternatives --set "$t-$l" "/usr/bin/$t-$l-posix" >/dev/null 2>&1 || true
    fi
  done
done
