#!/usr/bin/env bash
# The host tool on a folder camera, side by side with its baselines in one
# run: `list` warm through the launcher; `pull` of small files (1,000 and
# 10,000, into one folder and into dated folders) and of about 1.7 GB of
# noise JPEGs of 4 to 16 MB against `cp -r --reflink=never` + sync and
# against copy_whole_files.exe (a plain Windows copy under Wine with the
# tool's whole-or-nothing promise, built with the benchmarks); 100,000 small
# files pulled. Each figure is printed next to its goal; docs/benchmarks.md
# says what they mean.
#
#   scripts/bench-camera-dir.sh [--only list,small,jpegs,huge] [--quick] [OPTIONS]
#
# --quick runs every part on small counts (nothing judged); the other
# OPTIONS go to bench/camera_dir_bench.py (--runs, --jpeg-runs, --list-runs,
# --small A,B, --huge N, --huge-limit SECONDS, --jpeg-bytes, --jobs). The
# picture sets are made once in $BENCH_DIR (default /tmp/tessaly-bench) and
# kept for the next run; each run's output is removed before the next.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) options+=(--small 100,1000 --huge 3000 --huge-limit 120 --jpeg-bytes 1e8 --runs 1 --jpeg-runs 1
                       --list-runs 3) ;;
    *) options+=("$1") ;;
  esac
  shift
done
BUILD_DIR="$build" BUILD_TARGETS="tessaly-host copy_whole_files" "$root/scripts/build.sh"
. "$root/scripts/wine-session.sh"
wine_session_start "$build"
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(git -C "$root" log -1 --format='%h %s' | cut -c1-72)"
echo "uptime: $(uptime)"
# The launcher's desktop keeper, started now so that no timed call starts it.
"$build/bin/tessaly-host" list >/dev/null 2>&1 || true
start=$SECONDS
python3 "$root/bench/camera_dir_bench.py" --bin "$build/bin" "${options[@]}"
echo "uptime: $(uptime); the whole run took $((SECONDS - start)) s"
