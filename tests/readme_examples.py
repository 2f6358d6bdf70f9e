#!/usr/bin/env python3
"""Runs the README's tessaly-host examples as written, in order, in a folder of
their own, and holds each one's output to what the README shows.

An example is a "$ COMMAND" line in an indented block of the tessaly-host
section; the lines after it, up to the next "$", are what it prints. "..."
stands for any lines; times, rates and capture clocks are not compared.
Every command must exit with 0, except one whose shown output is an error
("tessaly-host: ..."), which must exit with 1 or 2.
"""
import os
import re
import subprocess
import sys
import tempfile

readme, launcher = sys.argv[1], sys.argv[2]
text = open(readme, encoding="utf-8").read()
section = text[text.index("\n## tessaly-host\n"):]
section = section[:section.index("\n## ", 1)]

examples = []  # (command, [expected lines])
current = None
for line in section.split("\n"):
    if not line.startswith("    "):
        if line.strip():
            current = None  # prose ends a block, and what an example prints
        continue
    line = line[4:]
    if line.startswith("$ "):
        current = (line[2:], [])
        examples.append(current)
    elif current is not None:
        current[1].append(line)


def normal(line):
    line = line.rstrip()
    line = re.sub(r"\d+\.\d s\b", "T s", line)
    line = re.sub(r" \(\d+(\.\d+)? (bytes|[KMG]iB)/s\)", "", line)
    line = re.sub(r"time        \d{4}-\d\d-\d\d \d\d:\d\d:\d\d", "time        CLOCK", line)
    return line


def matches(expected, actual):
    """Expected lines in order; "..." skips any number of actual lines; other
    lines must follow each other directly."""
    position, free = 0, True
    for want in expected:
        if want.strip() == "...":
            free = True
            continue
        while position < len(actual) and actual[position] != want:
            if not free:
                return False, want
            position += 1
        if position == len(actual):
            return False, want
        position += 1
        free = False
    return True, None


failed = 0
with tempfile.TemporaryDirectory(prefix="readme-examples-") as work:
    for command, expected in examples:
        if not (command.startswith("scripts/tessaly-host") or command.startswith("ls ")):
            continue
        shell = command.replace("scripts/tessaly-host", launcher)
        # One stream, as on a terminal: the tool keeps its two in order.
        run = subprocess.run(["bash", "-c", shell], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             text=True, encoding="utf-8", errors="replace", stdin=subprocess.DEVNULL)
        actual = [normal(l) for l in run.stdout.replace("\r", "").split("\n")]
        if command.startswith("ls "):
            actual = [normal(l) for l in run.stdout.split()]
        wanted = [normal(l) for l in expected]
        error = any(l.startswith("tessaly-host: ") for l in wanted)
        status_ok = run.returncode in (1, 2) if error else run.returncode == 0
        ok, missing = matches([w for w in wanted if w] if not command.startswith("ls ") else
                              [x for w in wanted for x in w.split()], [a for a in actual if a])
        if status_ok and ok:
            print("ok   " + command)
        else:
            failed += 1
            print("FAIL " + command + " (exit %d)" % run.returncode)
            if not ok:
                print("  missing or out of order: " + repr(missing))
            print("  got:\n    " + "\n    ".join(actual))

# `dialog` without a display: the launcher says how to get one, wherever the
# command stands among the options.
no_display = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
for args in (["dialog"], ["--camera-dir", "pictures", "dialog"], ["--module", "x.tpx", "-q", "dialog", "1"]):
    run = subprocess.run([launcher] + args, env=no_display, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True, stdin=subprocess.DEVNULL, timeout=120)
    if run.returncode == 2 and "needs an X display" in run.stdout and "xvfb-run -a" in run.stdout:
        print("ok   dialog without a display: " + " ".join(args))
    else:
        failed += 1
        print("FAIL dialog without a display: %s (exit %d)\n  got: %s" % (" ".join(args), run.returncode, run.stdout))
# Its help shows no window, so it needs no display.
for args in (["dialog", "--help"], ["--camera-dir", "pictures", "dialog", "-h"]):
    run = subprocess.run([launcher] + args, env=no_display, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True, stdin=subprocess.DEVNULL, timeout=120)
    if run.returncode == 0 and "Usage: tessaly-host dialog" in run.stdout:
        print("ok   dialog help without a display: " + " ".join(args))
    else:
        failed += 1
        print("FAIL dialog help without a display: %s (exit %d)\n  got: %s" % (" ".join(args), run.returncode,
                                                                             run.stdout))
print("%d passed, %d failed" % (sum(1 for c, _ in examples if c.startswith(("scripts/tessaly-host", "ls "))) - failed,
                                failed))
sys.exit(1 if failed else 0)
