#!/usr/bin/env bash
# How far the host tool's "time left" figure is off during a pull over the
# simulated serial link (11,520 bytes a second): 20 noise JPEGs of 100 to
# 400 KB (about 3.6 MB, five minutes), pulled once on a pseudo-terminal so the
# tool draws its whole-run line in place; every redraw is read with the time
# it arrived. After 10 %, 25 % and 50 % of the bytes, the figure shown is
# compared with the time the pull really took from there to its end.
#   scripts/bench-time-left.sh [LINK]      LINK: serial (default) or usb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" BUILD_TARGETS="tessaly-host" "$root/scripts/build.sh"
. "$root/scripts/wine-session.sh"
wine_session_start "$build"
python3 - "$build/bin/tessaly-host.exe" "${1:-serial}" <<'PY'
import fcntl, os, re, select, struct, subprocess, sys, tempfile, termios, time

tool, link = sys.argv[1], sys.argv[2]
# KB of 1,000 bytes; the largest first, so that 10 % of the bytes falls inside
# one picture, and small and large pictures mixed after it.
SIZES_KB = [400, 100, 150, 120, 300, 110, 180, 130, 250, 105, 140, 200, 115, 350, 125, 160, 135, 220, 145, 170]

def noise_jpeg(path, seed, side):
    subprocess.run(["convert", "-seed", str(seed), "-size", "%dx%d" % (side, side), "xc:gray", "+noise", "Random",
                    "-quality", "85", path], check=True)
    return os.path.getsize(path)

def make_camera(folder):
    # Noise JPEGs of about 0.65 bytes a pixel: one guess, one correction.
    os.makedirs(folder)
    sizes = {}
    for i, kb in enumerate(SIZES_KB):
        name = "IMG_%04d.JPG" % (i + 1)
        path = os.path.join(folder, name)
        side = int((kb * 1000 / 0.65) ** 0.5)
        got = noise_jpeg(path, i + 1, side)
        got = noise_jpeg(path, i + 1, int(side * (kb * 1000 / got) ** 0.5))
        sizes[name] = got
    return sizes

ANSI = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][A-Z0-9]|\x1b[=>]")
# "[3/20] 1.2/3.4 MiB  11.2 KiB/s  4:01 left | IMG_0003.JPG [###...] 40% ..."
LINE = re.compile(r"\[(\d+)/(\d+)\] [^|]*?(\d+):(\d\d) left \| (\S+) \[[#.]*\] +(\d+)%")

def pull(camera, dest):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 160, 0, 0))
    start = time.monotonic()
    child = subprocess.Popen(["wine", tool, "--camera-dir", camera, "--camera-link", link, "pull", dest],
                             stdin=slave, stdout=slave, stderr=slave, close_fds=True)
    os.close(slave)
    frames, text, pending = [], [], ""
    while True:
        ready, _, _ = select.select([master], [], [], 1.0)
        if not ready:
            if child.poll() is not None: break
            continue
        try:
            chunk = os.read(master, 65536).decode("utf-8", "replace")
        except OSError:
            break
        now = time.monotonic() - start
        text.append(chunk)
        pending = ANSI.sub("", pending + chunk)
        pieces = re.split(r"[\r\n]", pending)
        pending = pieces.pop()
        for piece in pieces + [pending]:
            for m in LINE.finditer(piece):
                frames.append((now, m.group(5), int(m.group(6)), int(m.group(3)) * 60 + int(m.group(4))))
    status = child.wait()
    end = time.monotonic() - start
    return status, end, frames, "".join(text)

with tempfile.TemporaryDirectory(prefix="time-left-bench.") as work:
    sizes = make_camera(os.path.join(work, "camera"))
    total = sum(sizes.values())
    print("pictures: %d noise JPEGs, %s bytes (%d to %d bytes), link %s"
          % (len(sizes), format(total, ","), min(sizes.values()), max(sizes.values()), link))
    print("sizes: " + " ".join("%d" % s for s in sizes.values()))
    status, end, frames, text = pull(os.path.join(work, "camera"), os.path.join(work, "out"))
    if status != 0:
        sys.exit("pull failed (exit %d):\n%s" % (status, text[-2000:]))
    saved = sorted(os.listdir(os.path.join(work, "out")))
    if saved != sorted(sizes):
        sys.exit("pull saved %s" % saved)
    before, names = {}, sorted(sizes)
    for i, name in enumerate(names): before[name] = sum(sizes[n] for n in names[:i])
    # The end of the pull is the end of the tool's run: what a user waits for.
    print("pull: %.1f s, %d redraws read, %.0f bytes/s on average" % (end, len(frames), total / end))
    print("%6s %9s %11s %11s %8s" % ("done", "at (s)", "shown left", "real left", "off"))
    for goal in (0.05, 0.10, 0.25, 0.50, 0.75, 0.90):
        for at, name, percent, shown in frames:
            done = before[name] + sizes[name] * percent / 100
            if done >= goal * total:
                real = end - at
                print("%5.0f%% %9.1f %10d s %10.1f s %+7.1f%%" % (goal * 100, at, shown, real, (shown - real) / real * 100))
                break
PY
