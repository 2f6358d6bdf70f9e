#!/usr/bin/env bash
# Builds, runs tessaly-import.exe on a virtual X display against a folder
# camera of sample photographs (made with ImageMagick) over the simulated
# USB 1.1 link, drives it as a user would (tests' window_remote: select all,
# Import, a folder and a name pattern, OK) and writes three screenshots of
# its window: the grid, the import in progress, and its summary.
#   scripts/screenshot-import.sh [OUTPUT_DIR]     default docs/
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="${1:-$root/docs}"
BUILD_DIR="$build" BUILD_TARGETS="tessaly-import window_remote Tessaly" "$root/scripts/build.sh"
build="$(cd "$build" && pwd)"
camera="$("$root/scripts/make-sample-pictures.sh" "$build/screenshot-camera" 12)"

. "$root/scripts/wine-session.sh"
wine_session_start "$build"
# A first run's window: no place, folder or pattern remembered.
wine reg delete 'HKCU\Software\Tessaly\Import' /f >/dev/null 2>&1 </dev/null || true
# Saved where a user's pictures might go, inside the prefix; emptied first.
pictures='C:\Pictures\Holiday 2024'
rm -rf "$WINEPREFIX/drive_c/Pictures"
mkdir -p "$WINEPREFIX/drive_c/Pictures"

# The numbers are window/window_ids.h's.
IDM_IMPORT=200 IDM_EXIT=202 IDM_SELECT_ALL=210 IDC_DESTINATION=401 IDC_PATTERN=403 IDC_PICTURE_BAR=504
IDC_SUMMARY_TEXT=601 IDOK=1 IDCANCEL=2
remote() { wine "$build/bin/window_remote.exe" "$@" </dev/null | tr -d '\r'; }
shot() { import -window root -crop "$geometry" +repage "$out/$1"; echo "$out/$1"; }

wine "$build/bin/tessaly-import.exe" --camera-dir "$(winepath -w "$camera")" --camera-link usb \
  </dev/null >/dev/null 2>&1 &
program=$!
trap 'kill "$program" 2>/dev/null || true; wine_session_stop' EXIT
remote idle sleep 500
geometry="$(remote rect)"
shot import-grid.png
remote command "$IDM_SELECT_ALL" command "$IDM_IMPORT" wait "$IDC_DESTINATION" set "$IDC_DESTINATION" "$pictures" \
  set "$IDC_PATTERN" '%Y%m%d-%H%M-%n%e' press "$IDOK" wait "$IDC_PICTURE_BAR" sleep 3000
shot import-progress.png
remote wait "$IDC_SUMMARY_TEXT" sleep 500
shot import-summary.png
remote press "$IDCANCEL" command "$IDM_EXIT"
wait "$program" 2>/dev/null || true
rm -rf "$WINEPREFIX/drive_c/Pictures"
