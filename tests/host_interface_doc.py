#!/usr/bin/env python3
"""Checks docs/host-interface.md against what it describes, so that the
document a host developer writes a host from cannot drift from the module:

- the export table: every export of the module's .def, with its ordinal, and
  each one's prototype as the header declares it; a section for each export;
- every record of the header has a layout table whose fields are the
  record's, and whose size and offsets the compiler confirms;
- the values the document gives for the status codes and constants, also
  confirmed by the compiler;
- the message table, against what the built module's DCP_GetError writes
  (through tessaly-host's `error` command): a row for each code of the
  header's DCP_CAMERA_CODE_FIRST to _LAST, the general text for the codes
  just outside, and the longest text and the buffer said to hold it;
- the sample host's build line, the same in the document, in the sample
  itself and in the kit's README (the build test of the release package
  runs the README's).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

problems = []


def problem(text):
    problems.append(text)


def normalise(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"\s+", " ", text).strip()
    return re.sub(r"\s*([(),*])\s*", r"\1", text)


def def_exports(path):
    exports = {}
    for line in open(path, encoding="ascii"):
        match = re.match(r"\s*(DCP_\w+)\s+@(\d+)", line)
        if match:
            exports[match.group(1)] = int(match.group(2))
    return exports


def header_prototypes(header):
    return {name: normalise(params) for name, params in
            re.findall(r"DCP_Status __stdcall (DCP_\w+)\(([^)]*)\) DCP_NOEXCEPT;", header)}


def header_records(header):
    records = {}
    for name, body in re.findall(r"typedef struct (DCP_\w+) \{(.*?)\} \1;", header, flags=re.S):
        body = re.sub(r"/\*.*?\*/", "", body, flags=re.S)
        records[name] = [re.match(r".*?(\w+)\s*(\[\d+\])?$", field.strip()).group(1)
                         for field in body.split(";") if field.strip()]
    return records


def doc_sections(doc):
    """Heading text -> the lines under it, up to the next heading."""
    sections, current = {}, None
    for line in doc.splitlines():
        if line.startswith("#"):
            current = line.lstrip("#").strip()
            sections[current] = []
        elif current is not None:
            sections[current].append(line)
    return sections


def check_exports(doc, exports, prototypes):
    rows = re.findall(r"^\| (\d+) \| `(DCP_\w+)\(([^)]*)\)`", doc, flags=re.M)
    documented = {name: int(ordinal) for ordinal, name, _ in rows}
    if documented != exports:
        problem(f"export table {sorted(documented.items(), key=lambda e: e[1])} "
                f"is not the module's {sorted(exports.items(), key=lambda e: e[1])}")
    for _, name, params in rows:
        if prototypes.get(name) != normalise(params):
            problem(f"{name}: the document has ({params}), the header ({prototypes.get(name)})")
    for name, ordinal in exports.items():
        if not re.search(rf"^### `{name}\(.*\)`, ordinal {ordinal}$", doc, flags=re.M):
            problem(f"no section '### `{name}(...)`, ordinal {ordinal}'")


def layout_checks(doc, records):
    """C lines that check each documented record's size and offsets."""
    lines = []
    sections = doc_sections(doc)
    for name, fields in records.items():
        heading = next((h for h in sections if re.match(rf"`{name}` \(\d+ bytes\)", h)), None)
        if heading is None:
            problem(f"record {name} has no '### `{name}` (N bytes)' section")
            continue
        size = int(re.search(r"\((\d+) bytes\)", heading).group(1))
        lines.append(f"DCP_LAYOUT_CHECK({name}_documented_size, sizeof({name}) == {size});")
        rows = [re.match(r"\| (\d+) \| `(\w+)` \|", line) for line in sections[heading]]
        documented = [(int(row.group(1)), row.group(2)) for row in rows if row]
        if [field for _, field in documented] != fields:
            problem(f"{name}: the document lists fields {[f for _, f in documented]}, the header {fields}")
        for offset, field in documented:
            if field in fields:
                lines.append(f"DCP_LAYOUT_CHECK({name}_{field}_documented_offset, "
                             f"offsetof({name}, {field}) == {offset});")
    return lines


def header_camera_range(header):
    """DCP_CAMERA_CODE_FIRST and _LAST as the header defines them."""
    edges = [re.search(rf"#define DCP_CAMERA_CODE_{edge} \(\(DCP_Status\)(-?\d+)\)", header)
             for edge in ("FIRST", "LAST")]
    if None in edges:
        problem("the header defines no DCP_CAMERA_CODE_FIRST or no DCP_CAMERA_CODE_LAST")
        return None
    return int(edges[0].group(1)), int(edges[1].group(1))


def value_checks(doc):
    """C lines that check each value the document gives a named constant:
    in a table, as "-3 (`DCP_ERROR`)" or as "`DCP_ERROR` (-3)" in prose."""
    values = set(re.findall(r"^\| `(DCP_[A-Z_]+)` \| (-?\d+) \|", doc, flags=re.M))
    values |= {(name, value) for value, name in re.findall(r"(-?\d+) \(`(DCP_[A-Z_]+)`\)", doc)}
    values |= set(re.findall(r"`(DCP_[A-Z_]+)` \((-?\d+)\)", doc))
    named = {name for name, _ in values}
    if not {"DCP_OK", "DCP_ERROR", "DCP_BAD_PARAM"} <= named:
        problem("the status-code table lacks one of DCP_OK, DCP_ERROR, DCP_BAD_PARAM")
    if not {"DCP_CAMERA_CODE_FIRST", "DCP_CAMERA_CODE_LAST"} <= named:
        problem("the document gives no value for DCP_CAMERA_CODE_FIRST or DCP_CAMERA_CODE_LAST")
    return [f"DCP_LAYOUT_CHECK({name}_documented_{index}, {name} == {value});"
            for index, (name, value) in enumerate(sorted(values))]


def compile_checks(compiler, include, lines):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "documented_layout.c")
        with open(source, "w", encoding="ascii") as out:
            out.write('#include "dcp_plugin.h"\n' + "\n".join(lines) + "\n")
        run = subprocess.run([compiler, "-std=c11", "-fsyntax-only", "-I", include, source],
                             capture_output=True, text=True)
        for match in sorted(set(re.findall(r"(\w+_documented\w*)", run.stderr))):
            problem(f"the compiler disagrees with the document: {match}")
        if run.returncode != 0 and not re.search(r"_documented", run.stderr):
            problem(f"the checks do not compile:\n{run.stderr}")


def check_messages(doc, camera_range, wine_run, host_tool):
    rows = re.findall(r'^\| (-?\d+) \| "(.*)" \|$', doc, flags=re.M)
    general = re.search(r'^\| anything else[^|]*\| "(.*)" \|$', doc, flags=re.M)
    if general is None:
        problem("the message table has no row for every other value")
        return
    cases = [(int(code), text) for code, text in rows]
    if camera_range is not None:
        first, last = camera_range
        codes = [code for code, _ in cases]
        if codes != list(range(first, last + 1)):
            problem(f"the message table's codes are {codes}, the header's range is {first} to {last} "
                    f"({last - first + 1} codes)")
        cases += [(first - 1, general.group(1)), (last + 1, general.group(1))]
    cases += [(code, general.group(1)) for code in (0, -3, -4)]
    check_longest(doc, [text for _, text in cases])
    for code, text in cases:
        run = subprocess.run([wine_run, host_tool, "error", str(code)], capture_output=True, text=True)
        shown = run.stdout.replace("\r", "").strip()
        if shown != f"{code}: {text}":
            problem(f"message for {code}: the document has \"{text}\", the module gives \"{shown}\"")


def check_longest(doc, texts):
    """The document's word on the longest text and a buffer that holds any."""
    longest = max(len(text) for text in texts)
    said = re.search(r"The\s+longest\s+is\s+(\d+)\s+characters:\s+a\s+buffer\s+of\s+(\d+)\s+bytes", doc)
    if said is None:
        problem("the document does not say how long the longest message is")
    elif int(said.group(1)) != longest or int(said.group(2)) <= longest:
        problem(f"the document says the longest message has {said.group(1)} characters and fits "
                f"{said.group(2)} bytes; the longest has {longest}")


BUILD_LINE = re.compile(r"^\s*\**\s*(i686-w64-mingw32-gcc .*minimal_host\.c.*)$", re.M)


def check_build_line(doc, sample, readme):
    lines = {name: BUILD_LINE.findall(text) for name, text in
             (("the document", doc), ("the sample", sample), ("the kit's README", readme))}
    found = {tuple(found) for found in lines.values()}
    if len(found) != 1 or len(next(iter(found))) != 1:
        problem(f"the sample's build line differs: {lines}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--doc", required=True)
    parser.add_argument("--header", required=True)
    parser.add_argument("--def", dest="def_file", required=True)
    parser.add_argument("--cc", required=True)
    parser.add_argument("--host-tool", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--kit-readme", required=True)
    args = parser.parse_args()

    doc = open(args.doc, encoding="utf-8").read()
    header = open(args.header, encoding="ascii").read()
    check_exports(doc, def_exports(args.def_file), header_prototypes(header))
    records = header_records(header)
    if len(records) != 7:
        problem(f"found {len(records)} records in the header, not 7: {sorted(records)}")
    compile_checks(args.cc, os.path.dirname(args.header), layout_checks(doc, records) + value_checks(doc))
    check_messages(doc, header_camera_range(header), os.environ["WINE_RUN"], args.host_tool)
    check_build_line(doc, open(args.sample, encoding="ascii").read(), open(args.kit_readme, encoding="ascii").read())

    for text in problems:
        print(f"FAIL {text}")
    if not problems:
        print("docs/host-interface.md agrees with the module, its header and its export table")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
