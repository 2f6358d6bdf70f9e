#!/usr/bin/env bash
# The release package as a user receives it: the checksum file matches, the
# zip holds exactly its one folder with the listed files (and no camera
# library), the texts open in Notepad, the three binaries pass the Windows-version
# checks, a crash address in the stripped module resolves through its debug
# file, the packaged host tool drives the packaged plug-in against the
# simulated camera library of this build, and so does the host kit's sample
# host, built as the kit's README says.
#   release_package_test.sh DIST_DIR SIMULATOR_DLL OBJDUMP
# WINE_RUN names the Wine wrapper.
set -u
dist="$1" simulator="$2" objdump="$3"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
. "$here/support/shell_checks.sh"
checks_work_folder "$(pwd)/release_package_work.$$"

zips=("$dist"/tessaly-*-win32.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || { echo "FAIL expected one package in $dist: ${zips[*]}"; exit 1; }
zip="${zips[0]}"
name="$(basename "$zip" .zip)"

out=$(cd "$dist" && sha256sum -c SHA256SUMS 2>&1) && ok "SHA256SUMS matches" || bad "SHA256SUMS does not match" "$out"

# The entries: the folder, then the listed files in the list's order, each
# subfolder just before its first file.
expected="$name/"$'\n'"$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$root/packaging/contents.txt" |
  awk -v top="$name/" '{ n = split($2, part, "/"); path = ""
                         for (i = 1; i < n; i++) { path = path part[i] "/"; if (!(path in seen)) { seen[path] = 1; print top path } }
                         print top $2 }')"
listed="$(unzip -Z1 "$zip")"
[ "$listed" = "$expected" ] && ok "entries as packaging/contents.txt lists them" || bad "entries differ:" "$listed" "expected:" "$expected"
for f in Tessaly.tpx Tessaly.tpx.debug tessaly-host.exe tessaly-import.exe INSTALL.txt LICENSE.txt CHANGES.txt \
         sdk/README.txt sdk/dcp_plugin.h sdk/minimal_host.c sdk/host-interface.md; do
  grep -qxF "$name/$f" <<<"$listed" || bad "$f missing from the package"
done
if grep -qi 'digitacam' <<<"$listed"; then bad "the package carries a camera library" "$listed"; else ok "no DIGITACAM.dll"; fi

unzip -q "$zip" -d "$work" || { echo "FAIL unzip"; exit 1; }
pkg="$work/$name"
for f in INSTALL.txt LICENSE.txt CHANGES.txt sdk/README.txt sdk/dcp_plugin.h sdk/minimal_host.c sdk/host-interface.md; do
  if [ -s "$pkg/$f" ] && ! grep -qv $'\r$' "$pkg/$f"; then ok "$f has Windows line ends"; else bad "$f: empty, or a line without CR"; fi
  # Notepad and the compilers of Windows XP read these in the ANSI code page.
  if LC_ALL=C grep -qP '[^\x00-\x7F]' "$pkg/$f"; then
    bad "$f: characters beyond ASCII:" "$(LC_ALL=C grep -nP '[^\x00-\x7F]' "$pkg/$f" | head -3)"
  else
    ok "$f is plain ASCII"
  fi
done
grep -q "XP SP3" "$pkg/INSTALL.txt" && grep -q '"PIFolder"' "$pkg/INSTALL.txt" && grep -q SHA256SUMS "$pkg/INSTALL.txt" &&
  ok "INSTALL.txt names the Windows versions, PIFolder and SHA256SUMS" || bad "INSTALL.txt lacks a section"

version="${name#tessaly-}"; version="${version%-win32}"
out=$(python3 "$here/module_tables.py" --objdump "$objdump" --stripped --image-version "${version%.*.*}" \
      "$pkg/Tessaly.tpx") && ok "Tessaly.tpx: tables, Windows XP imports, header, stripped, stack protection" || bad "Tessaly.tpx checks" "$out"
out=$(python3 "$here/module_tables.py" --objdump "$objdump" --executable --stripped --image-version "${version%.*.*}" \
      "$pkg/tessaly-host.exe") && ok "tessaly-host.exe: Windows XP imports, header, stripped" || bad "tessaly-host.exe checks" "$out"
out=$(python3 "$here/module_tables.py" --objdump "$objdump" --executable --stripped --image-version "${version%.*.*}" \
      "$pkg/tessaly-import.exe") && ok "tessaly-import.exe: Windows XP imports, header, stripped" ||
  bad "tessaly-import.exe checks" "$out"

# An address inside DCP_GetError, as a crash report would give it, resolves
# to the plug-in's source through the separate debug file.
dump="$("$objdump" -p "$pkg/Tessaly.tpx")"
base=$(awk '/^ImageBase/ {print $2}' <<<"$dump")
index=$(awk '/\[Ordinal\/Name Pointer\] Table/ {t=1} t && $NF == "DCP_GetError" {gsub(/[^0-9]/, "", $2); print $2; exit}' <<<"$dump")
rva=$(awk -v i="$index" '/Export RVA$/ && $2 + 0 == i {print $(NF-2); exit}' <<<"$dump")
address=$(printf '0x%x' $((0x${base:-0} + 0x${rva:-0} + 4)))
resolved="$("${objdump%objdump}addr2line" -f -e "$pkg/Tessaly.tpx.debug" "$address" 2>&1)"
if grep -q 'DCP_GetError' <<<"$resolved" && grep -q '\.cpp:[0-9]' <<<"$resolved"; then
  ok "crash address $address resolves: $(tr '\n' ' ' <<<"$resolved")"
else
  bad "address $address (export RVA '$rva') does not resolve to DCP_GetError:" "$resolved"
fi

# The packaged binaries, with this build's simulated camera library beside them.
cp "$simulator" "$pkg/DIGITACAM.dll"
run() { (cd "$pkg" && "$WINE_RUN" ./tessaly-host.exe "$@" 2>&1 | tr -d '\r'; exit "${PIPESTATUS[0]}"); }
check() {  # check NAME PATTERN -- ARGS...
  local name="$1" pattern="$2"; shift 3
  local out
  out=$(run "$@") || { bad "$name: failed" "$out"; return; }
  grep -qE -- "$pattern" <<<"$out" && ok "$name" || bad "$name: no /$pattern/ in:" "$out"
}
check "packaged host loads the packaged plug-in" 'name +"Digita Supported Camera"' -- info
check "lists the pictures" '^    4  PICT0004\.JPG$' -- list
size=$(run info 1 | awk '/^  size/ {print $2}')
check "downloads a picture" 'written to picture1.jpg' -- get 1 picture1.jpg
[ -n "$size" ] && [ "$(stat -c %s "$pkg/picture1.jpg" 2>/dev/null)" = "$size" ] &&
  ok "the download has the picture's $size bytes" || bad "picture1.jpg is not $size bytes"

# The host kit as a host developer uses it: its README's build line, run in
# sdk/, builds the sample host, which then drives the packaged plug-in.
line="$(tr -d '\r' <"$pkg/sdk/README.txt" | sed -n 's/^ *\(i686-w64-mingw32-gcc .*minimal_host\.c.*\)$/\1/p')"
if out=$(cd "$pkg/sdk" && eval "$line" 2>&1) && [ -z "$out" ] && [ -s "$pkg/sdk/minimal_host.exe" ]; then
  ok "sdk/: the README's build line builds minimal_host.exe"
  cp "$pkg/sdk/minimal_host.exe" "$pkg/"
  out=$(cd "$pkg" && "$WINE_RUN" ./minimal_host.exe 2 2>&1 | tr -d '\r')
  grep -qE '^Downloaded picture 2 \(PICT0002\.JPG\): [0-9]+ bytes\.$' <<<"$out" &&
    ok "the kit's sample host downloads through the packaged plug-in" || bad "the kit's sample host:" "$out"
else
  bad "sdk/: the README's build line ($line) fails:" "$out"
fi

# The host tool's whole test, against the packaged one (built by the other
# compilers), run where the build's own runs.
out=$(cd "$(dirname "$simulator")" && "$here/host_tool_test.sh" "$pkg/tessaly-host.exe" 2>&1) &&
  ok "the packaged host tool passes the host tool's test ($(grep -c '^ok' <<<"$out") checks)" ||
  bad "the packaged host tool fails the host tool's test:" "$(grep -A8 '^FAIL' <<<"$out")"

exit $fail
