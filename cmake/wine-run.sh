#!/usr/bin/env bash
# Runs one Windows program under Wine for CTest.
#
# Wine's background processes inherit the stdout/stderr of the wine process
# that starts them and outlive it, so CTest would wait on those pipes; the
# program's output goes to files here and is copied out afterwards instead.
# The prefix lives in the build tree (WINEPREFIX is set by the test script or
# derived from this script's working directory).
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/utf8-locale.sh"
: "${WINEPREFIX:=$(pwd)/wineprefix}"
export WINEPREFIX WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
  ) 9>"$WINEPREFIX.lock"
fi

out=$(mktemp) err=$(mktemp)
wine "$@" >"$out" 2>"$err" </dev/null
rc=$?
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit $rc
