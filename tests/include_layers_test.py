#!/usr/bin/env python3
"""The include-direction check refuses each include against the layers, and
only those: a table of small trees, each with one including file."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake", "include_layers.py")

# (including file, its include, refused?)
CASES = [
    ("frame/a.cpp", "camera/b.h", True),
    ("frame/a.cpp", "dialog/b.h", True),
    ("frame/a.h", "camera/b.h", True),
    ("camera/a.cpp", "dialog/b.h", True),
    ("dialog/a.cpp", "camera/b.h", True),
    ("common/a.h", "frame/b.h", True),
    ("include/a.h", "frame/b.h", True),
    ("simcam/a.cpp", "frame/b.h", True),
    ("simcam/a.cpp", "../camera/b.h", True),
    ("host/a.cpp", "dialog/b.h", True),
    ("host/a.cpp", "simcam/simulator.h", True),
    ("loader/a.cpp", "frame/b.h", True),
    ("import/a.cpp", "host/b.h", True),
    ("import/a.cpp", "dialog/b.h", True),
    ("bench/a.cpp", "camera/b.h", True),
    ("window/a.cpp", "host/b.h", True),
    ("window/a.cpp", "dialog/b.h", True),
    ("loader/a.cpp", "window/b.h", True),
    ("frame/a.cpp", "frame/b.h", False),
    ("camera/a.cpp", "frame/b.h", False),
    ("dialog/a.cpp", "frame/b.h", False),
    ("frame/a.cpp", "include/b.h", False),
    ("simcam/a.cpp", "include/b.h", False),
    ("host/a.cpp", "common/b.h", False),
    ("host/a.cpp", "import/b.h", False),
    ("import/a.cpp", "loader/b.h", False),
    ("host/a.cpp", "missing_generated.h", False),
    ("window/a.cpp", "loader/b.h", False),
    ("simcam/faults/a.cpp", "simcam/simulator/b.h", True),
    ("simcam/folder_camera/a.cpp", "simcam/exports/b.h", True),
    ("simcam/folder_camera/a.cpp", "simcam/samples/b.h", True),
    ("simcam/pictures/a.h", "simcam/folder_camera/b.h", True),
    ("simcam/simulator/a.cpp", "simcam/exports/b.h", True),
    ("simcam/exports/a.cpp", "simcam/simulator/b.h", False),
    ("simcam/simulator/a.cpp", "simcam/faults/b.h", False),
    ("simcam/folder_camera/a.cpp", "simcam/pictures/b.h", False),
    ("simcam/a.cpp", "simcam/delivery/b.h", False),
    ("host/a.cpp", "simcam/simulator/b.h", True),
    ("host/output/a.cpp", "host/commands/b.h", True),
    ("host/output/a.cpp", "host/session/b.h", True),
    ("host/arguments/a.cpp", "host/output/b.h", True),
    ("host/stop_request/a.cpp", "host/output/b.h", True),
    ("host/session/a.cpp", "host/commands/b.h", True),
    ("host/output/a.cpp", "import/b.h", True),
    ("host/commands/a.cpp", "host/session/b.h", False),
    ("host/commands/a.cpp", "import/b.h", False),
    ("host/session/a.cpp", "host/output/b.h", False),
    ("host/output/a.cpp", "host/stop_request/b.h", False),
]

# The same by bare name, as the folders are given to the compiler: (including
# file, where the included header lies, refused?).
BARE_CASES = [
    ("simcam/faults/a.cpp", "simcam/simulator/b.h", True),
    ("simcam/samples/a.cpp", "simcam/folder_camera/b.h", True),
    ("simcam/samples/a.cpp", "simcam/pictures/b.h", False),
    ("host/output/a.cpp", "host/commands/b.h", True),
    ("host/commands/a.cpp", "host/output/b.h", False),
]


def included_path(include):
    return os.path.normpath(os.path.join("frame", include)) if include.startswith("../") else include


def run_case(including, include, lies_at=None):
    with tempfile.TemporaryDirectory() as root:
        target = os.path.join(root, lies_at or included_path(include))
        if include != "missing_generated.h":
            os.makedirs(os.path.dirname(target), exist_ok=True)
            open(target, "w").close()
        source = os.path.join(root, including)
        os.makedirs(os.path.dirname(source), exist_ok=True)
        with open(source, "w") as out:
            out.write(f'#include <windows.h>\n\n#include "{include}"\n')
        result = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
        return result.returncode, result.stdout


def main():
    failures = 0
    cases = [(including, include, None, refused) for including, include, refused in CASES]
    cases += [(including, os.path.basename(lies_at), lies_at, refused) for including, lies_at, refused in BARE_CASES]
    for including, include, lies_at, refused in cases:
        code, output = run_case(including, include, lies_at)
        if refused and (code != 1 or f"{including}:3:" not in output):
            print(f"FAIL: {including} including \"{include}\" was not refused (exit {code}): {output.strip()}")
            failures += 1
        elif not refused and code != 0:
            print(f"FAIL: {including} including \"{include}\" was refused: {output.strip()}")
            failures += 1
    print(f"{len(cases) - failures} of {len(cases)} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
