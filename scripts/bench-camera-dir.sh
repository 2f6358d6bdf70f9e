#!/usr/bin/env bash
# The host tool's --camera-dir on folders of 1,000 and 10,000 small files:
# how long `list` takes and the tool's peak working set (the largest resident
# size of its process), the median of five runs each, with a warm Wine server.
#   scripts/bench-camera-dir.sh [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" BUILD_TARGETS="tessaly-host" "$root/scripts/build.sh"
. "$root/scripts/wine-session.sh"
wine_session_start "$build"
python3 - "$build/bin/tessaly-host.exe" "${1:-5}" <<'PY'
import os, statistics, subprocess, sys, tempfile, time

tool, runs = sys.argv[1], int(sys.argv[2])

def make_folder(base, count):
    # Folders of at most 1,000 files, as a camera's are (100XXXXX, 101XXXXX...).
    for i in range(count):
        folder = os.path.join(base, "%d" % (100 + i // 1000))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "IMG_%04d.JPG" % (i % 1000)), "wb") as f:
            f.write(b"\xff\xd8" + i.to_bytes(4, "little") * 256)

def run_once(folder):
    with open(os.devnull, "wb") as null:
        start = time.monotonic()
        child = subprocess.Popen(["wine", tool, "--camera-dir", folder, "list"], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=null)
        lines = sum(1 for _ in child.stdout)
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.monotonic() - start
    if status != 0:
        sys.exit("tessaly-host list failed on %s" % folder)
    return seconds, usage.ru_maxrss, lines

with tempfile.TemporaryDirectory(prefix="camera-dir-bench.") as work:
    figures = {}
    for count in (1000, 10000):
        folder = os.path.join(work, str(count))
        make_folder(folder, count)
        samples = [run_once(folder) for _ in range(runs)]
        if any(lines != count for _, _, lines in samples):
            sys.exit("list did not show %d pictures" % count)
        figures[count] = (statistics.median(s for s, _, _ in samples), statistics.median(k for _, k, _ in samples))
        print("%6d files: list %.2f s, peak working set %d KiB (median of %d)" % (count, *figures[count], runs))
    grown = (figures[10000][1] - figures[1000][1]) / 1024
    print("10,000 vs 1,000: %+.1f MiB of peak working set (goal: within 20); list of 10,000 %.2f s (goal: under 10)"
          % (grown, figures[10000][0]))
PY
