#!/usr/bin/env bash
# Builds everything, then runs the benchmarks under Wine and prints the table
# of figures with their goals. Arguments go to tessaly-bench, e.g.
#   scripts/bench.sh --quick        a short run (goals not judged)
#   scripts/bench.sh --markdown     the table as Markdown
# The build is an optimised one (RelWithDebInfo, the project's default).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" "$root/scripts/build.sh"
. "$root/scripts/wine-session.sh"
wine_session_start "$build"
wine "$build/bin/tessaly-bench.exe" "$@" </dev/null | tr -d '\r'
# The picture window's stall while it imports 200 pictures over USB 1.1.
echo
wine "$build/bin/tessaly-window-bench.exe" </dev/null | tr -d '\r'
