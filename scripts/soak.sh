#!/usr/bin/env bash
# The long soak run: the plug-in driven by 100,000 random host calls against
# the simulated camera library misbehaving at random, then again under Wine's
# heap checks.
#   scripts/soak.sh [--seed N] [--ops N]       (BUILD_DIR as for scripts/test.sh)
#
# Three runs of one seed:
#   1. the soak as it is, --ops operations (100,000 unless given);
#   2. the same under WINEDEBUG=warn+heap: Wine checks every pointer handed to
#      a heap release, so a release of a block that is not the heap's (or one
#      already released that slipped past the allocator spy) is reported;
#   3. a shorter one under WINEDEBUG=trace+heap, where Wine validates the whole
#      heap on every heap call: a write past a block's end or into a released
#      block is caught at the next call. That validation is slow and writes a
#      line per heap call, so this run is 1,000 operations and only Wine's
#      error and warning lines are kept.
# A run passes when the soak reports no problem, prints its totals (a heap
# error ends the process without them) and Wine reports no heap error or
# warning. Exits nonzero when any run does not pass.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

seed=1
ops=100000
heap_ops=1000
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) seed="$2"; shift 2 ;;
    --ops) ops="$2"; shift 2 ;;
    *) echo "usage: scripts/soak.sh [--seed N] [--ops N]" >&2; exit 2 ;;
  esac
done

BUILD_DIR="$build" "$root/scripts/build.sh"
. "$root/scripts/wine-session.sh"
wine_session_start "$build"
cd "$build/bin"

failed=0
logs="$(mktemp -d)"
trap 'rm -rf "$logs"; wine_session_stop' EXIT

# run NAME WINEDEBUG OPS
run() {
  local name="$1" debug="$2" count="$3" status
  echo "== soak, $name: seed $seed, $count operations"
  set +e
  WINEDEBUG="$debug" wine soak.exe --seed "$seed" --ops "$count" 2>&1 >"$logs/$name.out" </dev/null |
    grep -E 'err:|warn:|Unhandled exception' >"$logs/$name.err"
  status=${PIPESTATUS[0]}
  set -e
  tr -d '\r' <"$logs/$name.out" | grep -v '^$' || true
  if [ -s "$logs/$name.err" ]; then
    echo "Wine reported:"
    sort "$logs/$name.err" | uniq -c | sort -rn | head -20
    failed=1
  fi
  if [ "$status" -ne 0 ] || ! grep -q '^problems found: *0' <(tr -d '\r' <"$logs/$name.out"); then
    echo "FAILED ($name, exit status $status)"
    failed=1
  fi
}

run plain -all "$ops"
run warn+heap warn+heap "$ops"
run trace+heap trace+heap "$heap_ops"
exit $failed
