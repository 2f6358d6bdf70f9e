#!/usr/bin/env bash
# The main job: builds Tessaly.tpx and drives it with the host tool against
# the simulated camera. Any arguments replace the default commands, e.g.
#   scripts/demo.sh list
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" BUILD_TARGETS=tessaly-host "$root/scripts/build.sh"
build="$(cd "$build" && pwd)"
. "$root/scripts/wine-session.sh"
wine_session_start "$build"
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
