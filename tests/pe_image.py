"""What decides whether a 32-bit Windows image loads on an old Windows, read
from the built file: the header fields the loader checks, the sections, and
every imported function against the allow-list (tests/windows_imports.txt)."""
import struct

# Oldest first; the release supports Windows XP SP3 and later.
WINDOWS = ["2000", "XP", "XPSP1", "XPSP2", "XPSP3", "Vista", "7", "8", "8.1", "10"]
OLDEST_SUPPORTED = "XPSP3"

IMAGE_FILE_MACHINE_I386 = 0x14C
IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE = 0x0040
IMAGE_DLLCHARACTERISTICS_NX_COMPAT = 0x0100
# Windows XP is 5.1: an image asking for a newer OS or subsystem does not load there.
XP_VERSION = (5, 1)


def load_allow_list(path):
    """(dll in lower case, function) -> oldest Windows, from the list's lines
    "DLL function windows"; blank lines and # comments are skipped."""
    allowed = {}
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            if len(fields) != 3 or fields[2] not in WINDOWS:
                raise ValueError(f"{path}:{number}: expected 'DLL function windows' "
                                 f"with windows one of {WINDOWS}: {line!r}")
            key = (fields[0].lower(), fields[1])
            if key in allowed:
                raise ValueError(f"{path}:{number}: {fields[0]} {fields[1]} listed twice")
            allowed[key] = fields[2]
    return allowed


def check_imports(imports, allowed, oldest=OLDEST_SUPPORTED):
    """Problems with the functions imported by name: {dll: [("name", n) or
    ("ordinal", n)]}. Imports by ordinal are the caller's to check."""
    problems = []
    limit = WINDOWS.index(oldest)
    for dll, entries in sorted(imports.items()):
        for kind, value in entries:
            if kind != "name":
                continue
            windows = allowed.get((dll.lower(), value))
            if windows is None:
                problems.append(f"{dll} {value} is not in the import allow-list")
            elif WINDOWS.index(windows) > limit:
                problems.append(f"{dll} {value} needs Windows {windows}, newer than Windows {oldest}")
    return problems


def read_header(path):
    """The COFF and optional-header fields that matter for loading, and the
    section names (long names resolved through the string table)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"MZ":
        raise ValueError(f"{path}: not an MZ image")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError(f"{path}: no PE signature")
    machine, sections, timestamp, symbol_table, symbols, optional_size, characteristics = \
        struct.unpack_from("<HHIIIHH", data, pe + 4)
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    (os_major, os_minor, image_major, image_minor, sub_major, sub_minor) = \
        struct.unpack_from("<6H", data, opt + 40)
    checksum, subsystem, dll_characteristics = struct.unpack_from("<IHH", data, opt + 64)
    names = []
    strings = symbol_table + symbols * 18
    for i in range(sections):
        raw = data[opt + optional_size + 40 * i:][:8].rstrip(b"\0")
        if raw.startswith(b"/") and symbol_table:
            start = strings + int(raw[1:])
            raw = data[start:data.index(b"\0", start)]
        names.append(raw.decode("ascii", "replace"))
    return {
        "machine": machine, "timestamp": timestamp, "symbols": symbols, "characteristics": characteristics,
        "magic": magic, "os_version": (os_major, os_minor), "image_version": (image_major, image_minor),
        "subsystem_version": (sub_major, sub_minor), "checksum": checksum, "subsystem": subsystem,
        "dll_characteristics": dll_characteristics, "sections": names,
    }


def check_header(header, image_version=None):
    """Problems that would keep the image off Windows XP, or off the loader's
    address randomisation and no-execute protection on later Windows."""
    problems = []
    if header["machine"] != IMAGE_FILE_MACHINE_I386 or header["magic"] != 0x10B:
        problems.append(f"machine 0x{header['machine']:x}, magic 0x{header['magic']:x}: not a 32-bit i386 image")
    for field in ("os_version", "subsystem_version"):
        if header[field] > XP_VERSION:
            problems.append(f"{field.replace('_', ' ')} {header[field][0]}.{header[field][1]} "
                            "is newer than Windows XP's 5.1")
    for flag, name in ((IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE, "DYNAMIC_BASE"),
                       (IMAGE_DLLCHARACTERISTICS_NX_COMPAT, "NX_COMPAT")):
        if not header["dll_characteristics"] & flag:
            problems.append(f"DllCharacteristics 0x{header['dll_characteristics']:04x} lacks {name}")
    if image_version is not None and header["image_version"] != image_version:
        problems.append(f"image version {header['image_version'][0]}.{header['image_version'][1]}, "
                        f"expected {image_version[0]}.{image_version[1]}")
    return problems


def check_stripped(header):
    """Problems with a release image: it carries no symbols and no debug
    sections, only the link to its separate debug file."""
    problems = []
    if header["symbols"]:
        problems.append(f"{header['symbols']} COFF symbols left in the image")
    debug = [s for s in header["sections"] if s.startswith((".debug", ".zdebug"))]
    if debug:
        problems.append(f"debug sections left in the image: {debug}")
    if ".gnu_debuglink" not in header["sections"]:
        problems.append("no .gnu_debuglink section naming the debug file")
    return problems
