#!/usr/bin/env bash
# Builds the release in a build folder of its own and packs it:
#   dist/tessaly-VERSION-win32.zip  one folder tessaly-VERSION-win32/ holding
#                                   the files packaging/contents.txt lists
#   dist/SHA256SUMS                 the zip's SHA-256 checksum
# The same commit gives the same bytes wherever and whenever it is built:
# every time stamp is SOURCE_DATE_EPOCH, taken from the commit when not set.
#
# Environment:
#   RELEASE_BUILD_DIR   build folder (default build-release)
#   DIST_DIR            output folder (default dist)
#   SOURCE_DATE_EPOCH   time stamp of everything built (default: the commit time)
#   TESSALY_SIGN_CERT, TESSALY_SIGN_KEY   a code-signing certificate and its
#                       key (PEM or DER files): Tessaly.tpx, tessaly-host.exe and
#                       tessaly-import.exe are signed with Authenticode before packing
#   TESSALY_SIGN_PASS   the key's password, if it has one
#   TESSALY_SIGN_TIMESTAMP_URL   an RFC 3161 time-stamp server (only then is
#                       the signature time-stamped; the result then differs
#                       from build to build)
set -euo pipefail
# A step that fails names itself: the script stops at the first one.
trap 'status=$?; echo "release: failed (exit $status) at line $LINENO: $BASH_COMMAND" >&2' ERR
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RELEASE_BUILD_DIR:-$root/build-release}"
dist="${DIST_DIR:-$root/dist}"
# Relative folders are taken from where the script was started; the packing
# below runs in other folders.
mkdir -p "$build" "$dist"
build="$(cd "$build" && pwd)" dist="$(cd "$dist" && pwd)"

"$root/scripts/install-deps.sh"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if ! SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null)"; then
    echo "release: $root is not a git checkout; set SOURCE_DATE_EPOCH to the release's time" >&2
    exit 1
  fi
fi
export SOURCE_DATE_EPOCH
# Everything that writes local times (zip's entry times) writes UTC.
export TZ=UTC

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686-release.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_RELEASE=ON -DBUILD_TESTING=OFF -DTESSALY_SIMULATOR=OFF \
  -DTESSALY_BENCHMARKS=OFF >/dev/null
cmake --build "$build" >&2
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="tessaly-$version-win32"

# Every binary passes the checks the module's tests make, before anything is packed.
check() {
  local out
  out="$(python3 "$root/tests/module_tables.py" --objdump i686-w64-mingw32-objdump \
         --image-version "${version%.*.*}" "$@")" || { echo "$out" >&2; exit 1; }
}
check --stripped "$build/bin/Tessaly.tpx"
check --executable --stripped "$build/bin/tessaly-host.exe"
check --executable --stripped "$build/bin/tessaly-import.exe"

# The package's entries in the list's order, each folder just before its
# first file: "SOURCE NAME-IN-PACKAGE [text]" lines, comments left out.
entries() {
  sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$root/packaging/contents.txt"
}
stage="$build/package"
rm -rf "$stage"
mkdir -p "$stage/$name"
order=("$name/")
while read -r source target kind; do
  case "$source" in bin/*) from="$build/$source" ;; *) from="$root/$source" ;; esac
  folder="${target%/*}"
  if [ "$folder" != "$target" ] && [ ! -d "$stage/$name/$folder" ]; then
    mkdir -p "$stage/$name/$folder"
    order+=("$name/$folder/")
  fi
  if [ "$kind" = text ]; then
    sed 's/\r*$/\r/' "$from" >"$stage/$name/$target"
  else
    cp "$from" "$stage/$name/$target"
  fi
  order+=("$name/$target")
done < <(entries)

if [ -n "${TESSALY_SIGN_CERT:-}" ] || [ -n "${TESSALY_SIGN_KEY:-}" ]; then
  "$root/scripts/sign.sh" "$stage/$name/Tessaly.tpx" "$stage/$name/tessaly-host.exe" "$stage/$name/tessaly-import.exe"
else
  echo "release: no TESSALY_SIGN_CERT and TESSALY_SIGN_KEY given: the binaries are not signed" >&2
fi

# A fixed order, fixed times and modes, no extra file attributes: the zip's
# bytes depend only on the files.
find "$stage/$name" -type d -exec chmod 755 {} +
find "$stage/$name" -type f -exec chmod 644 {} +
find "$stage/$name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$dist/$name.zip.tmp"
(cd "$stage" && zip -X -q -9 "$dist/$name.zip.tmp" "${order[@]}")
mv "$dist/$name.zip.tmp" "$dist/$name.zip"
(cd "$dist" && sha256sum "$name.zip" >SHA256SUMS.tmp && mv SHA256SUMS.tmp SHA256SUMS)
echo "$dist/$name.zip"
