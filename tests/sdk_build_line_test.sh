#!/usr/bin/env bash
# The host kit's build line, as its README gives it, run in a folder laid out
# as the release package's sdk/ (header and sample side by side), must build
# the sample host.
set -eu
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root/include/dcp_plugin.h" "$root/examples/minimal_host.c" "$work/"
line="$(sed -n 's/^ *\(i686-w64-mingw32-gcc .*minimal_host\.c.*\)$/\1/p' "$root/packaging/sdk/README.txt")"
[ -n "$line" ] || { echo "FAIL no build line in packaging/sdk/README.txt"; exit 1; }
echo "$line"
out="$(cd "$work" && eval "$line" 2>&1)" || { echo "FAIL the build line failed:"; echo "$out"; exit 1; }
[ -z "$out" ] || { echo "FAIL the build line printed warnings:"; echo "$out"; exit 1; }
[ -s "$work/minimal_host.exe" ] || { echo "FAIL the build line made no minimal_host.exe"; exit 1; }
echo "ok   the kit's build line builds minimal_host.exe"
