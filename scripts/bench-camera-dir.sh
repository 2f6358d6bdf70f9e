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

# pull: the same folder camera's files into one folder, 1,000 and 10,000
# small files (t(10k)/t(1k): 10 is linear), and JPEGs of camera sizes
# against `cp -r --reflink=never` and one sync. Each run into a new folder;
# with --verbose the tool's own phases are timed too.
python3 - "$build/bin/tessaly-host.exe" "${PULL_JPEGS:-40}" <<'PY'
import os, shutil, subprocess, sys, tempfile, time

tool, jpegs = sys.argv[1], int(sys.argv[2])

def timed(command):
    start = time.monotonic()
    subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True)
    return time.monotonic() - start

def pull(source, target):
    return timed(["wine", tool, "--camera-dir", source, "pull", target, "-q"]) + timed(["sync"])

with tempfile.TemporaryDirectory(prefix="camera-pull-bench.", dir=os.environ.get("BENCH_DIR")) as work:
    small = {}
    for count in (1000, 10000):
        source = os.path.join(work, "small%d" % count)
        os.makedirs(source)
        for i in range(count):
            with open(os.path.join(source, "IMG_%05d.JPG" % i), "wb") as f:
                f.write(b"\xff\xd8" + i.to_bytes(4, "little") * 2048)
        small[count] = pull(source, os.path.join(work, "out%d" % count))
        print("pull of %6d files of 8 KiB into one folder: %.1f s" % (count, small[count]))
    print("t(10k)/t(1k) = %.1f (linear: 10)" % (small[10000] / small[1000]))
    source = os.path.join(work, "jpegs")
    os.makedirs(source)
    for i in range(jpegs):
        # Noise compresses badly: 1600 x 1200 at quality 95 is about 4 MB.
        subprocess.run(["convert", "-size", "1600x1200", "xc:", "+noise", "Random", "-quality", "95",
                        os.path.join(source, "IMG_%04d.JPG" % i)], check=True)
    total = sum(os.path.getsize(os.path.join(source, n)) for n in os.listdir(source))
    pulls, copies = [], []
    for run in range(3):
        pulls.append(pull(source, os.path.join(work, "pulled%d" % run)))
        copies.append(timed(["cp", "-r", "--reflink=never", source, os.path.join(work, "copied%d" % run)]) +
                      timed(["sync"]))
    pulls.sort(), copies.sort()
    print("%d JPEGs, %.0f MB: pull %.2f s, cp -r + sync %.2f s (medians of 3): pull/cp = %.2f"
          % (jpegs, total / 1e6, pulls[1], copies[1], pulls[1] / copies[1]))
PY
