#!/usr/bin/env bash
# Builds everything and runs every test under Wine in a virtual X display.
#   scripts/test.sh                 the normal build, in build/
#   BUILD_DIR=build-x scripts/test.sh -DTESSALY_VARIANT=ubsan
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" "$root/scripts/build.sh" "$@"

. "$root/scripts/wine-session.sh"
wine_session_start "$build"
ctest --test-dir "$build" --output-on-failure -j "${TEST_JOBS:-$(nproc)}" ${CTEST_ARGS:-}
