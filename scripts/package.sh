#!/usr/bin/env bash
# Builds the Windows release packages from the current tree:
#   out/Tavrel-<version>-x86.zip and out/Tavrel-<version>-x64.zip
# each holding Tavrel.exe, Keytrap.dll and MANUAL.txt (the user part of the README).
# The same tree gives the same bytes: no time stamps in the programs or the archives.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
version=$(sed -n 's/^project(Tavrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mkdir -p out
for arch in x86 x64; do
  # Stripped by the linker: strip run afterwards would stamp the current time into the header.
  toolchain="cmake/toolchain-mingw-$( [ $arch = x86 ] && echo i686 || echo x86_64).cmake"
  cmake -S . -B "build/release-$arch" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/$toolchain" \
    -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s -DCMAKE_SHARED_LINKER_FLAGS_RELEASE=-s >/dev/null
  cmake --build "build/release-$arch" --target Tavrel Keytrap -j "${TAVREL_JOBS:-$(nproc)}" >/dev/null
  stage=$(mktemp -d)
  cp "build/release-$arch/Tavrel.exe" "build/release-$arch/Keytrap.dll" "$stage/"
  # The manual: the README from "Using Tavrel on Windows" up to "Building by hand", with CRLF ends.
  awk '/^## Using Tavrel on Windows/{on=1} /^## Building by hand/{on=0} on' README.md | sed 's/$/\r/' > "$stage/MANUAL.txt"
  touch -d @0 "$stage"/*
  zipfile="$root/out/Tavrel-$version-$arch.zip"
  rm -f "$zipfile"
  (cd "$stage" && TZ=UTC zip -X -q "$zipfile" Keytrap.dll MANUAL.txt Tavrel.exe)
  rm -rf "$stage"
  echo "$zipfile  $(sha256sum "$zipfile" | cut -c1-16)"
done
