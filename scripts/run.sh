#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tavrel.exe under Wine.
#
# usage: scripts/run.sh [--x86] [--screenshot-only] [--] [Tavrel arguments, e.g. debug]
#   --x86              run the 32-bit build (default: x64)
#   --screenshot-only  take the screenshot and stop the program
# Without a display, Xvfb is started; once the main window exists a screenshot is written to
# build/screenshot-<arch>.png (the path is printed) and the program keeps running until interrupted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=x64
shot_only=0
args=()
while [ $# -gt 0 ]; do
  case $1 in
    --x86) arch=x86 ;;
    --x64) arch=x64 ;;
    --screenshot-only) shot_only=1 ;;
    --) shift; args+=("$@"); break ;;
    *) args+=("$1") ;;
  esac
  shift
done

bash "$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$arch" >/dev/null
source "$root/scripts/wine-env.sh"
if ! tavrel_can_run "$arch"; then
  echo "this machine cannot run $arch Windows programs under Wine (no 32-bit support in its kernel)" >&2
  exit 1
fi
headless=0
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then headless=1; unset DISPLAY; fi
tavrel_display
tavrel_wine_prefix "$arch"

exe="$root/build/$arch/Tavrel.exe"
cleanup() { "$(dirname "$WINE")/wineserver" -k 2>/dev/null || true; }
trap cleanup EXIT INT TERM
if [ $headless = 1 ]; then
  # A virtual desktop gives the window a frame even without a window manager.
  "$WINE" explorer /desktop=tavrel,1024x768 "$exe" "${args[@]}" >/dev/null 2>&1 &
else
  "$WINE" "$exe" "${args[@]}" >/dev/null 2>&1 &
fi
pid=$!

# The probe answers once the main window exists.
probe="$root/build/$arch/tools/probe.exe"
# In the virtual desktop the probe has to look into that desktop.
if [ $headless = 1 ]; then export TAVREL_PROBE_DESKTOP=tavrel; fi
if ! printf 'wait 60000\nquit\n' | "$WINE" "$probe" 2>/dev/null | grep -q '^OK'; then
  echo "the main window did not appear" >&2
  exit 1
fi
if [ $headless = 1 ]; then
  shot="$root/build/screenshot-$arch.png"
  sleep 1  # let the first paint finish; nothing is measured here
  import -window root -crop 1024x768+0+0 "$shot"
  echo "screenshot: $shot"
  [ $shot_only = 1 ] && exit 0
  echo "Tavrel is running on $DISPLAY; press Ctrl+C to stop."
fi
wait $pid || true
