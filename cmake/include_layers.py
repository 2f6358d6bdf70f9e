#!/usr/bin/env python3
"""Refuses an #include that runs against the layers of the source tree.

The plug-in's folders sit on each other in one direction: the interface
headers (include/) and the generic helpers (common/) at the bottom, frame/
above them, camera/ and dialog/ above frame/ and beside each other. The
simulator, the loader, the host tool and the example host see only the
interface headers and the generic helpers; the importer (import/) sees
those and the loader, and the host tool and the picture window (window/)
see the importer (the benchmarks also the simulator's control header, the
tests' loader and the picture window); none of them sees the plug-in's
folders. The simulator's own folders are layers too: its exported
operations (exports/) are a shell over the simulated camera (simulator/),
which holds the pictures (pictures/) it takes from a folder (folder_camera/)
or draws itself (samples/), and uses the fault plan (faults/), its threads
and link (delivery/) and its log and messages (diagnostics/); each of those
sees only itself, and the folder camera and the samples only the pictures
besides. The host tool's commands (commands/) sit on its command-line
scanning (arguments/), its session with the plug-in (session/), its output
(output/) and the stop request (stop_request/); the session prints, so it
sees the output, and the output sees only the stop request. Every folder of the plug-in includes by a path from the
root, the others by bare name, so a quoted include is resolved as the
compiler would find it: beside the including file, from the root, then in
the folders given bare to the compiler. A header found nowhere (a generated
one) is left alone.

    include_layers.py [--root DIR]    exit 0, or 1 with one line a refusal
"""
import argparse
import os
import re
import sys

# Folders whose headers are included by bare name somewhere.
BARE_ROOTS = ["include", "common", "resources", "simcam", "loader", "import", "window", "tests/support"]

# What each folder may include: folders, or single headers by their path.
ALLOWED = {
    "include": {"include"},
    "common": {"common"},
    "resources": {"resources", "include"},
    "frame": {"frame", "resources", "include", "common"},
    "camera": {"camera", "frame", "resources", "include", "common"},
    "dialog": {"dialog", "frame", "resources", "include", "common"},
    # A file not yet placed in one of the simulator's layers.
    "simcam": {"simcam", "include", "common"},
    "simcam/exports": {"simcam", "include", "common"},
    "simcam/simulator": {"simcam/simulator", "simcam/pictures", "simcam/folder_camera", "simcam/samples",
                         "simcam/faults", "simcam/delivery", "simcam/diagnostics", "include", "common"},
    "simcam/pictures": {"simcam/pictures", "include", "common"},
    "simcam/folder_camera": {"simcam/folder_camera", "simcam/pictures", "include", "common"},
    "simcam/samples": {"simcam/samples", "simcam/pictures", "include", "common"},
    # A fault armed without a code answers the library's general failure.
    "simcam/faults": {"simcam/faults", "simcam/simulator/library_codes.h", "include", "common"},
    "simcam/delivery": {"simcam/delivery", "include", "common"},
    "simcam/diagnostics": {"simcam/diagnostics", "include", "common"},
    "loader": {"loader", "include", "common"},
    "import": {"import", "loader", "include", "common"},
    "window": {"window", "import", "loader", "include", "common"},
    # A file not yet placed in one of the host tool's layers.
    "host": {"host", "import", "loader", "include", "common"},
    "host/commands": {"host", "import", "loader", "include", "common"},
    "host/arguments": {"host/arguments", "include", "common"},
    "host/output": {"host/output", "host/stop_request", "include", "common"},
    "host/session": {"host/session", "host/output", "host/stop_request", "import", "loader", "include", "common"},
    "host/stop_request": {"host/stop_request", "include", "common"},
    "examples": {"examples", "include"},
    "bench": {"bench", "window", "loader", "include", "common",
              "tests/support/plugin_under_test.h"},
}

SOURCE_ENDINGS = (".c", ".cpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


# A folder that is a layer inside another is given bare to the compiler too.
BARE_ROOTS += [layer for layer in ALLOWED if "/" in layer]


def folder_of(relative):
    """The layer a file belongs to: the deepest layer folder it lies in, or
    else its first folder below the root."""
    folder = os.path.dirname(relative)
    while folder:
        if folder in ALLOWED:
            return folder
        folder = os.path.dirname(folder)
    return relative.split("/", 1)[0]


def resolve(root, including, name):
    """The path below the root that `name` resolves to, or None."""
    candidates = [os.path.join(os.path.dirname(including), name), os.path.join(root, name)]
    candidates += [os.path.join(root, bare, name) for bare in BARE_ROOTS]
    for candidate in candidates:
        if os.path.isfile(candidate):
            relative = os.path.relpath(os.path.normpath(candidate), root).replace(os.sep, "/")
            if not relative.startswith("../"):
                return relative
    return None


def permitted(allowed, target):
    """A folder allowed is allowed with the layers inside it."""
    layer = folder_of(target)
    if target in allowed or os.path.dirname(target) in allowed:
        return True
    return any(layer == seen or layer.startswith(seen + "/") for seen in allowed)


def refusals(root):
    found = []
    for top_layer in sorted(layer for layer in ALLOWED if "/" not in layer):
        top = os.path.join(root, top_layer)
        for folder, _, files in sorted(os.walk(top)):
            for file_name in sorted(files):
                if not file_name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(folder, file_name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                layer = folder_of(relative)
                allowed = ALLOWED[layer]
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = resolve(root, path, match.group(1))
                        if target is not None and not permitted(allowed, target):
                            found.append(f"{relative}:{number}: includes {target}, which {layer}/ may not see")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    root = os.path.abspath(parser.parse_args().root)
    found = refusals(root)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
