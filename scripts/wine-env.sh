# Sourced by the run, test and benchmark scripts: one Wine prefix per architecture, created once,
# and an X display (Xvfb when none is given).
#   TAVREL_WINE_BASE  folder that holds the prefixes (default ~/.cache/tavrel-wine)
#   TAVREL_DISPLAY    display number Xvfb uses when DISPLAY is not set (default :71)

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
TAVREL_WINE_BASE=${TAVREL_WINE_BASE:-$HOME/.cache/tavrel-wine}

# Debian's /usr/bin/wine starts the 32-bit loader; call the loaders directly instead.
TAVREL_WINE64=/usr/lib/wine/wine64
TAVREL_WINE32=/usr/lib/wine/wine

# tavrel_can_run ARCH: true when this machine can run Windows programs of that architecture.
# Some virtual machines cannot execute 32-bit Linux code at all, and with it the 32-bit Wine.
tavrel_can_run() {
  if [ "$1" = x86 ]; then "$TAVREL_WINE32" --version >/dev/null 2>&1; else "$TAVREL_WINE64" --version >/dev/null 2>&1; fi
}

# tavrel_wine_prefix ARCH: exports WINEPREFIX, WINEARCH and WINE (the loader) for x64 or x86,
# creating the prefix once.
tavrel_wine_prefix() {
  local arch=$1
  export WINEPREFIX="$TAVREL_WINE_BASE/$arch"
  if [ "$arch" = x86 ]; then
    export WINEARCH=win32 WINE=$TAVREL_WINE32
  else
    export WINEARCH=win64 WINE=$TAVREL_WINE64
  fi
  if [ ! -f "$WINEPREFIX/.tavrel-ready-2" ]; then
    mkdir -p "$TAVREL_WINE_BASE"
    echo "creating Wine prefix $WINEPREFIX (once)" >&2
    rm -rf "$WINEPREFIX"
    "$WINE" wineboot -i >/dev/null 2>&1 || true
    # A crashing program ends at once instead of waiting behind Wine's crash dialog.
    "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
    "$(dirname "$WINE")/wineserver" -w
    [ -f "$WINEPREFIX/system.reg" ] || { echo "could not create $WINEPREFIX" >&2; return 1; }
    touch "$WINEPREFIX/.tavrel-ready-2"
  fi
}

# tavrel_display: makes sure DISPLAY names a working X server, starting Xvfb when needed.
tavrel_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  export DISPLAY=${TAVREL_DISPLAY:-:71}
  if ! xdpyinfo >/dev/null 2>&1; then
    Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  fi
  xdpyinfo >/dev/null 2>&1 || { echo "could not start Xvfb on $DISPLAY" >&2; return 1; }
}
