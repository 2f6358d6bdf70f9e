#!/usr/bin/env bash
# The main job: builds Tessaly.tpx and drives it with the host tool against
# the simulated camera. Any arguments replace the default commands, e.g.
#   scripts/demo.sh list
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" "$root/scripts/build.sh"
. "$root/scripts/wine-session.sh"
wine_session_start "$build"
host() { echo "\$ tessaly-host $*"; wine "$build/bin/tessaly-host.exe" "$@" </dev/null | tr -d '\r'; echo; }
if [ $# -gt 0 ]; then
  host "$@"
else
  host info
  host error -1014
fi
