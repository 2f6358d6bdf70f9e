"""The Windows-version checks of pe_image on small hand-made inputs: each
fault a real build has shown (or could show) must be reported."""
import os
import struct
import tempfile
import unittest

import pe_image

ALLOW_LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "windows_imports.txt")


class ImportCheck(unittest.TestCase):
    def setUp(self):
        self.allowed = pe_image.load_allow_list(ALLOW_LIST)

    def test_cases(self):
        cases = [
            # (imports, expected problem fragments)
            ({"KERNEL32.dll": [("name", "GetTickCount"), ("name", "Sleep")]}, []),
            ({"kernel32.dll": [("name", "GetTickCount")]}, []),  # DLL names are case-blind
            ({"KERNEL32.dll": [("name", "GetTickCount64")]}, ["GetTickCount64 needs Windows Vista"]),
            ({"KERNEL32.dll": [("name", "AddVectoredExceptionHandler")]},
             ["AddVectoredExceptionHandler is not in the import allow-list"]),
            # A listed function under another DLL is a different function.
            ({"USER32.dll": [("name", "GetTickCount")]}, ["USER32.dll GetTickCount is not in"]),
            # Ordinals are checked where their DLL is known (camera library, COMCTL32).
            ({"COMCTL32.dll": [("ordinal", 17)]}, []),
        ]
        for imports, expected in cases:
            with self.subTest(imports=imports):
                problems = pe_image.check_imports(imports, self.allowed)
                self.assertEqual(len(problems), len(expected), problems)
                for fragment, problem in zip(expected, problems):
                    self.assertIn(fragment, problem)

    def test_target_decides_what_is_too_new(self):
        imports = {"KERNEL32.dll": [("name", "GetTickCount64")]}
        self.assertEqual(pe_image.check_imports(imports, self.allowed, oldest="Vista"), [])

    def test_malformed_or_doubled_lines_are_refused(self):
        for text in ("KERNEL32.dll Sleep\n", "KERNEL32.dll Sleep 95\n",
                     "KERNEL32.dll Sleep XP\nkernel32.dll Sleep XP\n"):
            with self.subTest(text=text), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "list.txt")
                with open(path, "w") as f:
                    f.write(text)
                with self.assertRaises(ValueError):
                    pe_image.load_allow_list(path)


def image(machine=0x14C, os_version=(4, 0), subsystem_version=(4, 0), image_version=(1, 0),
          dll_characteristics=0x0140, sections=(".text",), symbols=0):
    """A minimal PE32 header with the given fields, long section names in a
    string table after the (empty) symbol table."""
    optional = bytearray(224)
    struct.pack_into("<H", optional, 0, 0x10B)
    struct.pack_into("<6H", optional, 40, *os_version, *image_version, *subsystem_version)
    struct.pack_into("<IHH", optional, 64, 0, 3, dll_characteristics)
    table, strings = bytearray(), bytearray(4)
    for name in sections:
        raw = name.encode()
        if len(raw) > 8:
            raw = f"/{len(strings)}".encode()
            strings += name.encode() + b"\0"
        table += raw.ljust(8, b"\0") + bytes(32)
    pe = 0x40
    header_end = pe + 24 + len(optional) + len(table)
    coff = struct.pack("<HHIIIHH", machine, len(sections), 0, header_end, symbols, len(optional), 0x2102)
    struct.pack_into("<I", strings, 0, len(strings))
    dos = bytearray(pe)
    dos[:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, pe)
    return bytes(dos) + b"PE\0\0" + coff + bytes(optional) + bytes(table) + bytes(symbols * 18) + bytes(strings)


class HeaderCheck(unittest.TestCase):
    def read(self, **fields):
        with tempfile.NamedTemporaryFile(delete=False) as f:
            f.write(image(**fields))
        try:
            return pe_image.read_header(f.name)
        finally:
            os.unlink(f.name)

    def test_cases(self):
        cases = [
            ({}, []),
            ({"os_version": (5, 1), "subsystem_version": (5, 1)}, []),
            ({"machine": 0x8664}, ["not a 32-bit i386 image"]),
            ({"os_version": (6, 0)}, ["os version 6.0 is newer than Windows XP"]),
            ({"subsystem_version": (5, 2)}, ["subsystem version 5.2 is newer"]),
            ({"dll_characteristics": 0x0100}, ["lacks DYNAMIC_BASE"]),
            ({"dll_characteristics": 0x0040}, ["lacks NX_COMPAT"]),
            ({"image_version": (0, 0)}, ["image version 0.0, expected 1.0"]),
        ]
        for fields, expected in cases:
            with self.subTest(fields=fields):
                problems = pe_image.check_header(self.read(**fields), (1, 0))
                self.assertEqual(len(problems), len(expected), problems)
                for fragment, problem in zip(expected, problems):
                    self.assertIn(fragment, problem)

    def test_stripped_image(self):
        cases = [
            ({"sections": (".text", ".gnu_debuglink")}, []),
            ({"sections": (".text", ".gnu_debuglink"), "symbols": 3}, ["3 COFF symbols"]),
            ({"sections": (".text", ".gnu_debuglink", ".debug_info")}, ["debug sections left"]),
            ({"sections": (".text",)}, ["no .gnu_debuglink"]),
        ]
        for fields, expected in cases:
            with self.subTest(fields=fields):
                header = self.read(**fields)
                self.assertEqual([s for s in header["sections"]], list(fields["sections"]))
                problems = pe_image.check_stripped(header)
                self.assertEqual(len(problems), len(expected), problems)
                for fragment, problem in zip(expected, problems):
                    self.assertIn(fragment, problem)


if __name__ == "__main__":
    unittest.main()
