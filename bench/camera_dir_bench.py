#!/usr/bin/env python3
"""The host tool on a folder camera, side by side with its baselines in one
run (scripts/bench-camera-dir.sh builds, starts the Wine session and calls
this). Parts:

  list    `list` warm through the launcher, against a minimal program under
          Wine (also on the processor the launcher's keeper gave the Wine
          server) and `list` with Wine's desktop process not held; `list` of
          1,000 and 10,000 files with the tool's peak working set
  small   `pull` of 1,000 and 10,000 files of 8 KiB into one folder and into
          dated folders, and copy_whole_files.exe of the same, rounds
          alternating; t(10k)/t(1k) and the pull's peak working set
  jpegs   `pull` of about 1.7 GB of noise JPEGs of 4 to 16 MB, against
          `cp -r --reflink=never` + sync and copy_whole_files.exe + sync
  huge    `pull` of 100,000 files of 8 KiB into dated folders, then into one
          folder (given up after --huge-limit seconds)

Every pull and copy goes into a new folder, followed by one `sync` that is
part of its time; the output goes before the next run. The picture sets are
made once under $BENCH_DIR (default /tmp/tessaly-bench) and kept.
"""
import argparse
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import time

parser = argparse.ArgumentParser()
parser.add_argument("--bin", required=True, help="the build's bin folder")
parser.add_argument("--only", default="list,small,jpegs,huge")
parser.add_argument("--runs", type=int, default=3, help="rounds for the small files")
parser.add_argument("--jpeg-runs", type=int, default=5)
parser.add_argument("--list-runs", type=int, default=11)
parser.add_argument("--small", default="1000,10000", help="the two small-file counts")
parser.add_argument("--huge", type=int, default=100000)
parser.add_argument("--huge-limit", type=float, default=600, help="seconds before the one-folder pull is given up")
parser.add_argument("--jpeg-bytes", type=float, default=1.7e9)
parser.add_argument("--jobs", type=int, default=6, help="convert processes at once")
args = parser.parse_args()

launcher = os.path.join(args.bin, "tessaly-host")
tool = os.path.join(args.bin, "tessaly-host.exe")
copier = os.path.join(args.bin, "copy_whole_files.exe")
base = os.path.abspath(os.environ.get("BENCH_DIR") or "/tmp/tessaly-bench")
sets_dir = os.path.join(base, "sets")
# Each run its own output folder: two runs side by side (or a run ended
# outright before its output was removed) never count each other's files.
out = os.path.join(base, "out-%d" % os.getpid())
prefix = os.environ["WINEPREFIX"]
parts = args.only.split(",")
small_counts = [int(n) for n in args.small.split(",")]


def say(text):
    print(text, flush=True)


def load():
    return open("/proc/loadavg").read().split()[0]


def run(command, output=None, errors=None, limit=None):
    """Runs COMMAND; returns (seconds, peak working set in KiB, status).
    A run past LIMIT seconds is ended and its status is None."""
    start = time.monotonic()
    sink = output if output is not None else subprocess.DEVNULL
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=sink,
                             stderr=errors if errors is not None else sink)
    deadline = None if limit is None else start + limit
    while True:
        pid, status, usage = os.wait4(child.pid, os.WNOHANG if deadline else 0)
        if pid:
            break
        if time.monotonic() > deadline:
            child.kill()
            os.wait4(child.pid, 0)
            return time.monotonic() - start, 0, None
        time.sleep(0.05)
    child.returncode = os.waitstatus_to_exitcode(status)
    return time.monotonic() - start, usage.ru_maxrss, child.returncode


def checked(command, **kw):
    seconds, peak, status = run(command, **kw)
    if status != 0:
        sys.exit("failed (status %s): %s" % (status, " ".join(command)))
    return seconds, peak


def synced(command):
    seconds, peak = checked(command)
    return seconds + checked(["sync"])[0], peak


def clear(path):
    shutil.rmtree(path, ignore_errors=True)
    subprocess.run(["sync"], check=True)


def count_files(path):
    return sum(len(files) for _, _, files in os.walk(path))


def pull_command(source, target, *options):
    return [launcher, "--camera-dir", source, "pull", target, "-q", *options]


DATED = ("--name", "%Y/%m/%d/%n%e")


def profile(source, *options):
    """The tool's own time by phase (--verbose) for one pull, not timed."""
    log = os.path.join(base, "verbose.log")
    with open(log, "wb") as f:
        checked([launcher, "--camera-dir", source, "pull", os.path.join(out, "profile"), "-v", *options], output=f)
    clear(os.path.join(out, "profile"))
    lines = [l for l in open(log, errors="replace") if "time by phase" in l]
    os.remove(log)
    return lines[-1].strip().replace("tessaly-host: ", "") if lines else "(no time by phase printed)"


def median(samples):
    return statistics.median(samples)


def make_small(count):
    """COUNT files of 8 KiB in one folder; file i is dated (its modification
    time, which the folder camera takes as the camera's) on day i // 1000 at
    noon local time, so the dated folders hold 1,000 each."""
    path = os.path.join(sets_dir, "small-%d" % count)
    if os.path.exists(path + ".complete"):
        return path
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    first = datetime.datetime(2024, 3, 1, 12, 0, 0)
    for i in range(count):
        name = os.path.join(path, "IMG_%06d.JPG" % i)
        with open(name, "wb") as f:
            f.write(b"\xff\xd8" + i.to_bytes(4, "little") * 2048)
        stamp = (first + datetime.timedelta(days=i // 1000, seconds=i % 1000)).timestamp()
        os.utime(name, (stamp, stamp))
    open(path + ".complete", "w").close()
    return path


def make_jpegs():
    """Noise JPEGs of 4 to 16 MB, evenly spread, about --jpeg-bytes in all:
    ImageMagick `convert -seed I -size WxH xc: +noise Random -quality 95`
    gives about 2.02 bytes a pixel, so the sides (4:3) are chosen from the
    size wanted."""
    average = 10e6
    count = max(2, round(args.jpeg_bytes / average))
    path = os.path.join(sets_dir, "jpegs-%d" % count)
    if os.path.exists(path + ".complete"):
        return path
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    jobs = []
    for i in range(count):
        wanted = 4.2e6 + (15.6e6 - 4.2e6) * i / (count - 1)
        width = int((wanted / 2.02 * 4 / 3) ** 0.5)
        height = width * 3 // 4
        jobs.append("%d %dx%d %s" % (i, width, height, os.path.join(path, "IMG_%04d.JPG" % i)))
    start = time.monotonic()
    subprocess.run(["xargs", "-P", str(args.jobs), "-L", "1", "sh", "-c",
                    'convert -seed "$0" -size "$1" xc: +noise Random -quality 95 "$2"'],
                   input="\n".join(jobs) + "\n", text=True, check=True)
    say("  made %d JPEGs in %.0f s (%d at once)" % (count, time.monotonic() - start, args.jobs))
    open(path + ".complete", "w").close()
    return path


def jpeg_sizes(path):
    sizes = sorted(os.path.getsize(os.path.join(path, n)) for n in os.listdir(path) if n.endswith(".JPG"))
    return sizes


def keeper_free():
    held = os.path.join(prefix, ".tessaly-desktop-keeper")
    return subprocess.run(["flock", "-n", held, "true"]).returncode == 0


def drop_desktop():
    """Ends the launcher's desktop keeper (its call record removed) and waits
    until Wine's desktop process has had its second to go."""
    try:
        os.remove(os.path.join(prefix, ".tessaly-last-call"))
    except FileNotFoundError:
        pass
    for _ in range(100):
        if keeper_free():
            break
        time.sleep(0.1)
    time.sleep(2.5)


def part_list():
    say("## list")
    rounds = {"held": [], "help": [], "minimal": [], "minimal there": [], "not held": []}
    for _ in range(args.list_runs):
        drop_desktop()
        rounds["not held"].append(checked(["wine", tool, "list"])[0])
        time.sleep(2.5)
        checked([launcher, "list"])  # starts the keeper: not timed
        rounds["held"].append(checked([launcher, "list"])[0])
        rounds["help"].append(checked([launcher, "--help"])[0])
        rounds["minimal"].append(checked(["wine", copier, "--help"])[0])
        # The same program on the processor the keeper gave the server and
        # the desktop, as the launcher runs a short command: the floor.
        try:
            processor = open(os.path.join(prefix, ".tessaly-processor")).read().split()[0]
            rounds["minimal there"].append(checked(["taskset", "-c", processor, "wine", copier, "--help"])[0])
        except (OSError, IndexError):
            pass
    for name, samples in rounds.items():
        if not samples:
            continue
        say("  %-48s %.3f s (median of %d; %.3f to %.3f)" % (
            {"held": "list warm, launcher (desktop held)", "help": "the tool alone, launcher (--help)",
             "minimal": "minimal program (copy_whole_files --help)",
             "minimal there": "minimal program on the keeper's processor",
             "not held": "list warm, desktop not held (wine)"}[name],
            median(samples), len(samples), min(samples), max(samples)))
    say("  goal: list warm within 0.15 s: %s" % ("met" if median(rounds["held"]) <= 0.15 else "NOT MET"))
    for count in small_counts:
        source = make_small(count)
        samples = []
        for _ in range(max(3, args.runs)):
            with open(os.path.join(base, "list.txt"), "wb") as f:
                seconds, peak = checked([launcher, "--camera-dir", source, "list"], output=f,
                                        errors=subprocess.DEVNULL)
            lines = sum(1 for _ in open(os.path.join(base, "list.txt"), "rb"))
            if lines != count:
                sys.exit("list showed %d of %d pictures" % (lines, count))
            samples.append((seconds, peak))
        os.remove(os.path.join(base, "list.txt"))
        say("  list of %6d files: %.2f s, peak working set %d KiB (median of %d)" % (
            count, median(s for s, _ in samples), median(k for _, k in samples), len(samples)))


def part_small():
    say("## small files (8 KiB): pull into one folder, into dated folders (%s), copy_whole_files" % DATED[1])
    figures = {}
    for count in small_counts:
        source = make_small(count)
        sides = {
            "pull, one folder": lambda t: pull_command(source, t),
            "pull, dated folders": lambda t: pull_command(source, t, *DATED),
            "copy_whole_files": lambda t: ["wine", copier, source, t],
        }
        names = list(sides)
        samples = {name: [] for name in names}
        for r in range(args.runs):
            for name in names[r % len(names):] + names[:r % len(names)]:
                target = os.path.join(out, "small")
                seconds, peak = synced(sides[name](target))
                if count_files(target) != count:
                    sys.exit("%s of %d files left %d" % (name, count, count_files(target)))
                samples[name].append((seconds, peak))
                clear(target)
        for name in names:
            t = median(s for s, _ in samples[name])
            k = median(p for _, p in samples[name])
            figures[(name, count)] = (t, k)
            say("  %6d files, %-20s %7.2f s  (%s)  peak working set %d KiB  [load %s]" % (
                count, name, t, ", ".join("%.2f" % s for s, _ in samples[name]), k, load()))
        for name in names[:2]:
            say("  %6d files, %s / copy_whole_files = %.2f (goal 1.2)" % (
                count, name, figures[(name, count)][0] / figures[("copy_whole_files", count)][0]))
    low, high = small_counts
    for name in ("pull, one folder", "pull, dated folders", "copy_whole_files"):
        ratio = figures[(name, high)][0] / figures[(name, low)][0]
        goal = " (goal: at most 12)" if name.startswith("pull") else ""
        say("  t(%d)/t(%d), %s: %.1f%s%s" % (high, low, name, ratio, goal,
                                           (": met" if ratio <= 12 else ": NOT MET") if goal else ""))
    for name in ("pull, one folder", "pull, dated folders"):
        grown = (figures[(name, high)][1] - figures[(name, low)][1]) / 1024
        say("  peak working set, %s, %d -> %d files: %+.1f MiB" % (name, low, high, grown))
    source = make_small(high)
    say("  profile, %d files, one folder: %s" % (high, profile(source)))
    say("  profile, %d files, dated folders: %s" % (high, profile(source, *DATED)))


# copy_whole_files' steps without Wine: what the flush of every file costs
# the file system by itself.
NATIVE_COPY = """
import os, sys
source, target = sys.argv[1:]
os.mkdir(target)
for name in sorted(os.listdir(source)):
    data = open(os.path.join(source, name), "rb").read()
    part = os.path.join(target, name + ".part")
    with open(part, "xb") as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())
    stat = os.stat(os.path.join(source, name))
    os.utime(part, ns=(stat.st_atime_ns, stat.st_mtime_ns))
    os.rename(part, os.path.join(target, name))
"""


def part_jpegs():
    say("## noise JPEGs: pull, cp -r --reflink=never + sync, copy_whole_files + sync, its steps natively + sync")
    source = make_jpegs()
    sizes = jpeg_sizes(source)
    say("  %d JPEGs, %.1f to %.1f MB, %.2f GB in all" % (len(sizes), sizes[0] / 1e6, sizes[-1] / 1e6, sum(sizes) / 1e9))
    checked(["cat"] + [os.path.join(source, n) for n in os.listdir(source)], output=subprocess.DEVNULL)
    sides = {
        "pull": lambda t: pull_command(source, t),
        "cp -r + sync": lambda t: ["cp", "-r", "--reflink=never", source, t],
        "copy_whole_files + sync": lambda t: ["wine", copier, source, t],
        "the same, native + sync": lambda t: [sys.executable, "-c", NATIVE_COPY, source, t],
    }
    names = list(sides)
    samples = {name: [] for name in names}
    for r in range(args.jpeg_runs):
        for name in names[r % len(names):] + names[:r % len(names)]:
            target = os.path.join(out, "jpegs")
            samples[name].append(synced(sides[name](target))[0])
            clear(target)
    t = {name: median(samples[name]) for name in names}
    for name in names:
        say("  %-26s %6.2f s  (%s)  [load %s]" % (name, t[name], ", ".join("%.2f" % s for s in samples[name]), load()))
    say("  pull / cp -r + sync = %.2f (goal 1.5: %s)" % (
        t["pull"] / t["cp -r + sync"], "met" if t["pull"] <= 1.5 * t["cp -r + sync"] else "NOT MET"))
    say("  pull / copy_whole_files = %.2f (goal 1.2: %s)" % (
        t["pull"] / t["copy_whole_files + sync"], "met" if t["pull"] <= 1.2 * t["copy_whole_files + sync"] else "NOT MET"))
    say("  copy_whole_files / the same natively = %.2f (what Wine adds to the same steps)" % (
        t["copy_whole_files + sync"] / t["the same, native + sync"]))
    say("  profile: %s" % profile(source))


def part_huge():
    say("## %d small files" % args.huge)
    source = make_small(args.huge)
    target = os.path.join(out, "huge")
    for name, options, limit in (("dated folders", DATED, None), ("one folder", (), args.huge_limit)):
        seconds, peak, status = run(pull_command(source, target, *options), limit=limit)
        saved = count_files(target)
        if status is None:
            say("  pull, %s: given up after %.0f s with %d of %d files saved  [load %s]" % (
                name, seconds, saved, args.huge, load()))
        elif status != 0 or saved != args.huge:
            sys.exit("pull, %s: status %s, %d of %d files" % (name, status, saved, args.huge))
        else:
            seconds += checked(["sync"])[0]
            say("  pull, %s: %.1f s, peak working set %d KiB  [load %s]" % (name, seconds, peak, load()))
        clear(target)


os.makedirs(out, exist_ok=True)
try:
    for part in parts:
        started = time.monotonic()
        say("[%s UTC, load %s]" % (datetime.datetime.utcnow().strftime("%H:%M:%S"), " ".join(open("/proc/loadavg").read().split()[:3])))
        {"list": part_list, "small": part_small, "jpegs": part_jpegs, "huge": part_huge}[part]()
        say("  (part %s took %.0f s)" % (part, time.monotonic() - started))
finally:
    shutil.rmtree(out, ignore_errors=True)
