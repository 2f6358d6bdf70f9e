#!/usr/bin/env python3
"""Holds the import allow-list's Windows versions against a second source:
the Windows SDK headers, which declare a function only when _WIN32_WINNT is
at least the version that has it. Every system-DLL function the list gives to
Windows XP SP3 or older must be declared for _WIN32_WINNT 0x0501 (XP); every
one it gives to a newer Windows must not be. (msvcrt.dll's entries are left
out: much of what the C runtime exports is not declared in any header.)"""
import argparse
import os
import subprocess
import sys
import tempfile

import pe_image

HEADERS = ["windows.h", "shellapi.h", "objbase.h", "wincrypt.h", "commctrl.h", "olectl.h", "shlobj.h"]


def compiles(cc, functions, winnt):
    source = "".join(f"#include <{h}>\n" for h in HEADERS)
    source += "void *referenced[] = {\n" + "".join(f"    (void *)&{f},\n" for f in functions) + "};\n"
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "imports.c")
        with open(path, "w") as f:
            f.write(source)
        result = subprocess.run([cc, f"-D_WIN32_WINNT={winnt}", f"-DWINVER={winnt}", "-fsyntax-only",
                                 "-Werror=implicit-function-declaration", path], capture_output=True, text=True)
    return result.returncode == 0, result.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cc", required=True, help="the C compiler for 32-bit Windows")
    parser.add_argument("--allow-list", default=os.path.join(os.path.dirname(__file__), "windows_imports.txt"))
    args = parser.parse_args()
    allowed = pe_image.load_allow_list(args.allow_list)
    limit = pe_image.WINDOWS.index(pe_image.OLDEST_SUPPORTED)
    old = sorted(f for (dll, f), w in allowed.items() if dll != "msvcrt.dll" and pe_image.WINDOWS.index(w) <= limit)
    new = sorted(f for (dll, f), w in allowed.items() if dll != "msvcrt.dll" and pe_image.WINDOWS.index(w) > limit)
    problems = []
    ok, errors = compiles(args.cc, old, "0x0501")
    if not ok:
        problems.append("functions the list gives to Windows XP or older that the headers hide from XP:\n" + errors)
    for function in new:
        ok, _ = compiles(args.cc, [function], "0x0501")
        if ok:
            problems.append(f"{function}: the list gives it to a Windows newer than XP SP3, the headers to XP")
        ok, errors = compiles(args.cc, [function], "0x0A00")
        if not ok:
            problems.append(f"{function}: not declared even for Windows 10:\n{errors}")
    for p in problems:
        print("FAIL:", p)
    print(f"{len(old)} functions declared for Windows XP, {len(new)} only for later Windows")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
