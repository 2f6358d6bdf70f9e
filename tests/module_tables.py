#!/usr/bin/env python3
"""Checks the export and import tables and the header of the built
Tessaly.tpx; with --executable, the imports and header of another shipped
binary (tessaly-host.exe)."""
import argparse
import os
import re
import subprocess
import sys

import pe_image

# The exported interface: ordinal -> name (alphabetical order).
INTERFACE = {
    1: "DCP_Connect", 2: "DCP_DeleteFile", 3: "DCP_Disconnect", 4: "DCP_FreeDirInfo",
    5: "DCP_FreeFileInfo", 6: "DCP_GetDirInfo", 7: "DCP_GetError", 8: "DCP_GetFile",
    9: "DCP_GetFileInfo", 10: "DCP_GetPlugInInfo", 11: "DCP_Init", 12: "DCP_ShowPlugInDialog",
    13: "DCP_TakePicture",
}
# Exports whose behaviour is built so far; each must be present.
REQUIRED = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}
# Each export's arguments in bytes, 4 to an argument, as written here and not
# taken from the project's header: a stdcall function removes its own
# arguments from the stack, so its returns are "ret N" with exactly this N.
ARGUMENT_BYTES = {1: 8, 2: 8, 3: 4, 4: 4, 5: 4, 6: 12, 7: 12, 8: 12, 9: 16, 10: 4, 11: 4, 12: 8, 13: 8}

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
               "comctl32.dll", "msvcrt.dll", "gdi32.dll", "version.dll"}
# Resources the module must carry, (type, id), every one in US English (0x409):
# icons 1 and 2, dialog 101, the string blocks of strings 0, 100, 114, 120,
# 200 and the camera codes' messages (camera_messages.h), icon group 102, the
# version record.
RT_ICON, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_VERSION = 3, 5, 6, 14, 16
FIXED_STRINGS = {0, 100, 114, 120, 200}
RESOURCES = {(RT_ICON, 1), (RT_ICON, 2), (RT_DIALOG, 101), (RT_GROUP_ICON, 102), (RT_VERSION, 1)}
US_ENGLISH = 0x409

CAMERA_ORDINALS = {1, 2, 4, 6, 10, 11, 12, 13, 14, 16, 18, 30, 31, 34, 61, 62}
# The camera-library operations each export reaches: an export that is built
# must find them in the import table, by ordinal.
CAMERA_USE = {
    1: {61, 1, 2},           # DCP_Connect: StartLibrary, FindCamera, OpenCamera
    2: {16},                 # DCP_DeleteFile: DeletePicture
    3: {11, 4, 62},          # DCP_Disconnect: ReleasePicture, CloseCamera, StopLibrary
    6: {30, 10},             # DCP_GetDirInfo: ListPictures, GetPictureName
    8: {12, 13, 6, 31},      # DCP_GetFile: (Un)RegisterNotification, ReadPictureData, GetTransferProgress
    9: {18, 6},              # DCP_GetFileInfo: GetPictureInfo, ReadPictureData
    13: {12, 14, 34, 10, 18},  # DCP_TakePicture: RegisterNotification, StartCapture, GetCapturedPictures, name, info
}


def parse(text):
    name = re.search(r"^Name\s+\S+\s+(\S+)", text, re.M)
    exports = {}
    base = re.search(r"^Ordinal Base\s+(\d+)", text, re.M)
    section = re.search(r"\[Ordinal/Name Pointer\] Table(.*?)(?:\n\n|\Z)", text, re.S)
    if section and base:
        for biased, symbol in re.findall(r"\[\s*(\d+)\]\s+(\S+)", section.group(1)):
            exports[int(base.group(1)) + int(biased)] = symbol
    imports = {}
    current = None
    for line in text.splitlines():
        m = re.match(r"\s*DLL Name:\s*(\S+)", line)
        if m:
            current = m.group(1)
            imports[current] = []
            continue
        if current is None:
            continue
        if not line.strip():
            current = None
            continue
        # "vma  hint-or-ordinal  name", the name "<none>" for an import by ordinal.
        m = re.match(r"\s*[0-9a-f]+\s+(\d+)\s+(\S+)\s*$", line)
        if m:
            if m.group(2) == "<none>":
                imports[current].append(("ordinal", int(m.group(1))))
            else:
                imports[current].append(("name", m.group(2)))
    return (name.group(1) if name else None), exports, imports, parse_resources(text)


def parse_export_addresses(text):
    """ImageBase and ordinal -> export RVA, from the export address table."""
    base = re.search(r"^ImageBase\s+([0-9a-f]+)", text, re.M)
    ordinals = re.search(r"^Export Address Table -- Ordinal Base\s+\d+(.*?)(?:\n\n|\Z)", text, re.M | re.S)
    addresses = {}
    if ordinals:
        for ordinal, rva in re.findall(r"\+base\[\s*(\d+)\]\s+([0-9a-f]+)\s+Export RVA", ordinals.group(1)):
            addresses[int(ordinal)] = int(rva, 16)
    return (int(base.group(1), 16) if base else None), addresses


# An objdump -d line holding a return: "addr:\tbytes\tret    $0x8" or a bare "ret".
RETURN = re.compile(r"^\s*[0-9a-f]+:\s+(?:[0-9a-f]{2} )+\s*(?:repz )?ret[l]?\s*(?:\$0x([0-9a-f]+))?\s*$")


def first_return(objdump, module, address, span=0x2000):
    """The bytes the first return after `address` removes (0 for a bare ret),
    or None without one. The disassembly runs from the address itself, so no
    symbol is needed: it works on a stripped module too."""
    listing = subprocess.run([objdump, "-d", "--start-address", hex(address), "--stop-address", hex(address + span),
                              module], check=True, capture_output=True, text=True).stdout
    for line in listing.splitlines():
        m = RETURN.match(line)
        if m:
            return int(m.group(1), 16) if m.group(1) else 0
    return None


def check_calling_convention(objdump, module, text):
    problems = []
    base, addresses = parse_export_addresses(text)
    if base is None or not addresses:
        return ["no image base or export addresses in the export table"]
    for ordinal, rva in sorted(addresses.items()):
        expected = ARGUMENT_BYTES.get(ordinal)
        if expected is None:
            continue
        removed = first_return(objdump, module, base + rva)
        if removed != expected:
            problems.append(f"{INTERFACE[ordinal]} (ordinal {ordinal}) returns with ret {removed}, "
                            f"expected ret {expected} (stdcall, {expected // 4} four-byte arguments)")
    return problems


# The stack protector's end: TerminateProcess with STATUS_STACK_BUFFER_OVERRUN.
STACK_BUFFER_OVERRUN = "$0xc0000409"
# Fewer checked returns than this and the plug-in's code was not built with
# -fstack-protector-strong (more than a dozen of its functions have a local
# array or an address-taken local).
MIN_GUARDED_RETURNS = 5
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\t(?:[0-9a-f]{2} )+\s*\t(.*?)\s*$")
DIRECT = re.compile(r"^(call|jmp|jne)\s+(?:0x)?([0-9a-f]+)(?:\s+<.*>)?$")
GUARD_COMPARE = re.compile(r"^(?:sub|xor|cmp)\s+0x([0-9a-f]+),%e[a-z]{2}$")


def import_slots(text):
    """(dll in lower case, function name or ordinal) -> the RVA of its import
    address table slot, from the import directory (each DLL's First Thunk)
    and the order of its functions."""
    slots = {}
    thunk = current = None
    index = 0
    for line in text.splitlines():
        m = re.match(r"^\s*[0-9a-f]{8}\t[0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8} ([0-9a-f]{8})\s*$", line)
        if m:
            thunk = int(m.group(1), 16)
            continue
        m = re.match(r"\s*DLL Name:\s*(\S+)", line)
        if m:
            current, index = m.group(1).lower(), 0
            continue
        if not line.strip():
            current = None
            continue
        m = re.match(r"\s*[0-9a-f]+\s+(\d+)\s+(\S+)\s*$", line)
        if m and current is not None and thunk is not None:
            slots[(current, m.group(2) if m.group(2) != "<none>" else int(m.group(1)))] = thunk + 4 * index
            index += 1
    return slots


def writable_sections(objdump, module):
    """(start, end) absolute addresses of the sections not marked READONLY."""
    listing = subprocess.run([objdump, "-h", module], check=True, capture_output=True, text=True).stdout
    found = []
    lines = listing.splitlines()
    for number, line in enumerate(lines):
        m = re.match(r"^\s*\d+\s+\S+\s+([0-9a-f]+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+[0-9a-f]+", line)
        if m and number + 1 < len(lines) and "DATA" in lines[number + 1] and "READONLY" not in lines[number + 1]:
            start = int(m.group(2), 16)
            found.append((start, start + int(m.group(1), 16)))
    return found


def check_stack_protection(objdump, module, text):
    """The module's own stack protector, found in the code itself (a release
    image has no symbols): a routine that ends the process through
    TerminateProcess with STATUS_STACK_BUFFER_OVERRUN, reached from many
    returns each of which first compares its copy with one guard word in the
    module's writable data; and none of libssp's guard set-up (the Crypt
    functions, under the loader lock)."""
    problems = []
    base, _ = parse_export_addresses(text)
    slots = import_slots(text)
    crypt = sorted(name for (dll, name), _ in slots.items() if isinstance(name, str) and name.startswith("Crypt"))
    if crypt:
        problems.append(f"imports {crypt}: libssp's guard set-up is linked in")
    slot = slots.get(("kernel32.dll", "TerminateProcess"))
    if base is None or slot is None:
        return problems + ["TerminateProcess is not imported: no stack protector's end"]
    terminate = f"call   *0x{base + slot:x}"

    listing = subprocess.run([objdump, "-d", module], check=True, capture_output=True, text=True).stdout
    code = [(int(m.group(1), 16), m.group(2)) for m in map(INSTRUCTION.match, listing.splitlines()) if m]
    position = {address: i for i, (address, _) in enumerate(code)}
    direct = [(i, m.group(1), int(m.group(2), 16)) for i, (_, t) in enumerate(code) for m in [DIRECT.match(t)] if m]
    targets = {target for _, kind, target in direct if kind in ("call", "jmp") and target in position}

    def window(address, count):
        start = position[address]
        return [t for _, t in code[start:start + count]]

    # The routines that end the process: the one that calls TerminateProcess
    # with the status, and any that go straight on to it.
    ends = {t for t in targets
            if any(STACK_BUFFER_OVERRUN in i for i in window(t, 6)) and
            terminate in window(t, 8)}
    grown = True
    while grown:
        more = {t for t in targets - ends
                if any((m := DIRECT.match(i)) and m.group(1) in ("call", "jmp") and int(m.group(2), 16) in ends
                       for i in window(t, 3))}
        ends |= more
        grown = bool(more)
    if not ends:
        return problems + ["no routine ends the process with STATUS_STACK_BUFFER_OVERRUN through TerminateProcess"]

    # Each checked return: "sub/xor GUARD,%reg; jne L" with L calling an end.
    guards = []
    for i, kind, target in direct:
        if kind != "jne" or target not in position or i == 0:
            continue
        m = DIRECT.match(code[position[target]][1])
        compare = GUARD_COMPARE.match(code[i - 1][1])
        if m and m.group(1) == "call" and int(m.group(2), 16) in ends and compare:
            guards.append(int(compare.group(1), 16))
    if len(guards) < MIN_GUARDED_RETURNS:
        problems.append(f"{len(guards)} returns check a stack guard, expected at least {MIN_GUARDED_RETURNS}: "
                        "the plug-in's code is not stack-protected")
    elif len(set(guards)) != 1:
        problems.append(f"the stack checks compare against {len(set(guards))} words, not one guard")
    elif not any(start <= guards[0] < end for start, end in writable_sections(objdump, module)):
        problems.append(f"the stack guard 0x{guards[0]:x} is not in the module's writable data")
    return problems


def parse_resources(text):
    """(type, id, language) of every resource, from the .rsrc directory dump,
    whose three levels objdump indents by 3, 5 and 7 blanks."""
    found = set()
    kind = ident = None
    section = text.split("The .rsrc Resource Directory section:", 1)
    for line in (section[1] if len(section) > 1 else "").splitlines():
        m = re.match(r"^[0-9a-f]+( +)Entry: ID: 0x([0-9a-f]+)", line)
        if not m:
            continue
        depth, value = len(m.group(1)), int(m.group(2), 16)
        if depth == 3:
            kind = value
        elif depth == 5:
            ident = value
        elif depth == 7:
            found.add((kind, ident, value))
    return found


def string_blocks(messages):
    """The string-table blocks (16 strings each, numbered from 1) that hold
    the fixed strings and every camera code's message."""
    rows = re.findall(r"X\((-\d+),\s*(\d+),", open(messages, encoding="ascii").read())
    if not rows:
        raise SystemExit(f"no message rows in {messages}")
    return {(RT_STRING, ident // 16 + 1) for ident in FIXED_STRINGS | {int(ident) for _, ident in rows}}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    parser.add_argument("--allow-list", default=os.path.join(os.path.dirname(__file__), "windows_imports.txt"))
    parser.add_argument("--messages", default=os.path.join(os.path.dirname(__file__), "..", "resources",
                                                           "camera_messages.h"))
    parser.add_argument("--image-version", help="MAJOR.MINOR the image header must carry")
    parser.add_argument("--stripped", action="store_true", help="a release image: no symbols, no debug sections")
    parser.add_argument("--executable", action="store_true",
                        help="not the plug-in: check only the imports and the header")
    parser.add_argument("module")
    args = parser.parse_args()
    text = subprocess.run([args.objdump, "-p", args.module], check=True, capture_output=True, text=True).stdout
    module_name, exports, imports, resources = parse(text)
    header = pe_image.read_header(args.module)
    image_version = tuple(int(v) for v in args.image_version.split(".")) if args.image_version else None
    problems = pe_image.check_imports(imports, pe_image.load_allow_list(args.allow_list))
    problems += pe_image.check_header(header, image_version)
    if args.stripped:
        problems += pe_image.check_stripped(header)
    if args.executable:
        problems += [f"{dll} imported by ordinal: {[v for k, v in entries if k == 'ordinal']}"
                     for dll, entries in sorted(imports.items()) if any(k == "ordinal" for k, _ in entries)]
        return report(problems, f"{args.module}: imports {sorted(imports)}")

    if module_name != "Tessaly.tpx":
        problems.append(f"export table names the module {module_name!r}, not 'Tessaly.tpx'")
    for ordinal, symbol in sorted(exports.items()):
        if INTERFACE.get(ordinal) != symbol:
            problems.append(f"export {symbol} at ordinal {ordinal} is not part of the interface")
    for ordinal in sorted(REQUIRED):
        if exports.get(ordinal) != INTERFACE[ordinal]:
            problems.append(f"{INTERFACE[ordinal]} missing at ordinal {ordinal}")
    if not exports:
        problems.append("no exports found")

    camera_dll = next((d for d in imports if d.lower() == "digitacam.dll"), None)
    needed = set().union(*(CAMERA_USE.get(o, set()) for o in exports))
    if needed and camera_dll is None:
        problems.append("DIGITACAM.dll is not imported")
    elif camera_dll is not None:
        imported = {e[1] for e in imports[camera_dll] if e[0] == "ordinal"}
        if needed - imported:
            problems.append(f"DIGITACAM.dll ordinals {sorted(needed - imported)} not imported")

    for dll, entries in imports.items():
        lower = dll.lower()
        if lower == "digitacam.dll":
            names = [e for e in entries if e[0] == "name"]
            ordinals = {e[1] for e in entries if e[0] == "ordinal"}
            if names:
                problems.append(f"DIGITACAM.dll imported by name: {names}")
            if not ordinals <= CAMERA_ORDINALS:
                problems.append(f"DIGITACAM.dll ordinals outside the binding: {sorted(ordinals - CAMERA_ORDINALS)}")
        elif lower not in SYSTEM_DLLS:
            problems.append(f"imports from {dll}, which is not a Windows system DLL")
        if lower == "comctl32.dll" and entries != [("ordinal", 17)]:
            problems.append(f"COMCTL32.dll imports {entries}, expected ordinal 17 alone")
    if "COMCTL32.dll".lower() not in {d.lower() for d in imports}:
        problems.append("InitCommonControls is not imported from COMCTL32.dll")

    problems += check_calling_convention(args.objdump, args.module, text)
    problems += check_stack_protection(args.objdump, args.module, text)

    for kind, ident in sorted(RESOURCES | string_blocks(args.messages)):
        if (kind, ident, US_ENGLISH) not in resources:
            problems.append(f"resource type {kind} id {ident} missing in US English")

    return report(problems, f"module {module_name}; exports {sorted(exports)}; imports {sorted(imports)}; "
                            f"resources {sorted(resources)}")


def report(problems, summary):
    for p in problems:
        print("FAIL:", p)
    print(summary)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
