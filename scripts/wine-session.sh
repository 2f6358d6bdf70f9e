# Sourced by the scripts that run Windows programs: a 32-bit Wine prefix in the
# build tree, a persistent wineserver, and a virtual X display for the
# dialog's windows. Call wine_session_start BUILD_DIR, and wine_session_stop
# when done (the trap does it on exit).

. "$(dirname "${BASH_SOURCE[0]}")/utf8-locale.sh"

wine_session_start() {
  local build="$1"
  export WINEPREFIX="$(cd "$build" && pwd)/wineprefix" WINEARCH=win32
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

  if [ -z "${TESSALY_KEEP_DISPLAY:-}" ]; then
    local n
    for n in $(seq 90 140); do
      [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    WINE_SESSION_XVFB=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi

  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "creating the Wine prefix in $WINEPREFIX" >&2
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
  # Wine draws "MS Sans Serif" and its caption buttons with its own fonts only
  # when they sit in the prefix's Fonts folder, and a new prefix has none
  # there: without them dialogs come out in a wider stand-in face.
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ]; then
    cp -n /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon "$fonts"/ 2>/dev/null || true
  fi
  # A server already running (the launcher keeps one between calls) stays;
  # asking for a second one fails.
  wineserver -p 2>/dev/null || true
  # No window manager runs on the virtual display: let Wine draw its own frames,
  # or every dialog close waits for one.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null
  # A program that crashes (or traps, in the checked builds) gets its
  # backtrace written and ends at once, instead of waiting on a crash dialog
  # that nobody will close.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null
  trap wine_session_stop EXIT
}

wine_session_stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [ -n "${WINE_SESSION_XVFB:-}" ]; then
    kill "$WINE_SESSION_XVFB" 2>/dev/null || true
    wait "$WINE_SESSION_XVFB" 2>/dev/null || true
    WINE_SESSION_XVFB=
  fi
}
