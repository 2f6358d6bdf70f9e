#!/usr/bin/env bash
# Builds, shows the plug-in dialog with "tessaly-host dialog" on a virtual X
# display, and writes a picture of the dialog to docs/dialog.png.
#   scripts/screenshot-dialog.sh [OUTPUT.png]
#   BUILD_DIR=build-x scripts/screenshot-dialog.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="${1:-$root/docs/dialog.png}"
BUILD_DIR="$build" "$root/scripts/build.sh"

. "$root/scripts/wine-session.sh"
wine_session_start "$build"

log="$(mktemp)"
trap 'rm -f "$log"; wine_session_stop' EXIT
# The tool reports where the dialog appeared and presses OK by itself later.
wine "$build/bin/tessaly-host.exe" dialog --close-after 2500 >"$log" 2>&1 </dev/null &
host=$!

for _ in $(seq 300); do
  grep -q "shown at" "$log" && break
  kill -0 "$host" 2>/dev/null || break
  sleep 0.1
done
if ! line="$(grep -m1 "shown at" "$log")"; then
  echo "screenshot-dialog: the dialog did not appear" >&2
  cat "$log" >&2
  exit 1
fi
read -r x y w h < <(sed -E 's/.*shown at \((-?[0-9]+), (-?[0-9]+)\), ([0-9]+) x ([0-9]+)\..*/\1 \2 \3 \4/' <<<"$line")

sleep 0.7  # let it finish painting
mkdir -p "$(dirname "$out")"
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out"
wait "$host"
tr -d '\r' <"$log"
echo "wrote $out (${w} x ${h})"
