#!/usr/bin/env bash
# Builds everything and runs every test under Wine in a virtual X display.
#   scripts/test.sh                 the normal build, in build/
#   BUILD_DIR=build-x scripts/test.sh -DTESSALY_VARIANT=ubsan
#   CTEST_ARGS="-LE slow" scripts/test.sh   without the tests labelled slow
#                                           (a second build in an odd path)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" "$root/scripts/build.sh" "$@"

. "$root/scripts/wine-session.sh"
wine_session_start "$build"
# One window shown and closed before the parallel run: the first GUI process of
# a session sets up the desktop and the font cache, which dozens of test
# processes starting at once would otherwise all race to do.
timeout 60 wine "$build/bin/tessaly-host.exe" dialog --close-after 300 >/dev/null 2>&1 </dev/null || true
# No test is run twice: a test that fails or hangs now and then is a fault.
ctest --test-dir "$build" --output-on-failure -j "${TEST_JOBS:-$(nproc)}" ${CTEST_ARGS:-}
