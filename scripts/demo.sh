#!/usr/bin/env bash
# The main job: builds Tessaly.tpx and drives it with the host tool against
# the simulated camera. Any arguments replace the default commands, e.g.
#   scripts/demo.sh list
# and
#   scripts/demo.sh gui
# opens the picture window, tessaly-import, against a folder camera of
# sample photographs made on the spot: on $DISPLAY when there is one (until
# the window is closed), otherwise in a virtual display, writing a
# screenshot of it to build/demo/tessaly-import.png.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
targets=tessaly-host
[ "${1:-}" = gui ] && targets="tessaly-import Tessaly"
BUILD_DIR="$build" BUILD_TARGETS="$targets" "$root/scripts/build.sh"
build="$(cd "$build" && pwd)"
if [ "${1:-}" = gui ]; then
  camera="$("$root/scripts/make-sample-pictures.sh" "$build/demo-camera")"
  [ -n "${DISPLAY:-}" ] && export TESSALY_KEEP_DISPLAY=1
fi
. "$root/scripts/wine-session.sh"
wine_session_start "$build"
if [ "${1:-}" = gui ]; then
  program=("$build/bin/tessaly-import.exe" --camera-dir "$(winepath -w "$camera" 2>/dev/null)")
  if [ -n "${TESSALY_KEEP_DISPLAY:-}" ]; then
    echo "Tessaly Import on $DISPLAY, serving $camera; close the window to end."
    wine "${program[@]}" </dev/null >/dev/null 2>&1
  else
    mkdir -p "$build/demo"
    wine "${program[@]}" </dev/null >/dev/null 2>&1 &
    pid=$!
    # The grid fills in as thumbnails come; a few seconds shows them all.
    sleep "${TESSALY_DEMO_SECONDS:-8}"
    import -window root "$build/demo/tessaly-import.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "No display: the window ran in a virtual one; its screenshot is $build/demo/tessaly-import.png"
  fi
  exit 0
fi
host() { echo "\$ tessaly-host $*"; wine "$build/bin/tessaly-host.exe" "$@" </dev/null 2>&1 | tr -d '\r'; echo; }
if [ $# -gt 0 ]; then
  host "$@"
else
  out="$build/demo"
  rm -rf "$out"; mkdir -p "$out"
  cd "$out"
  host info
  host list --long
  host info 1 --thumbnail thumb1.bmp
  host get 1 picture1.jpg
  host pull pictures --thumbnails
  host get 2-3 some
  host pull dated --name '%Y%m%d-%H%M%S-%n%e'
  host capture
  host delete 2
  host error -1014
  echo "Files written to $out:"
  ls -R "$out" | sed 's/^/  /'
fi
