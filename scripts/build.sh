#!/usr/bin/env bash
# Installs what is missing, then configures and builds into BUILD_DIR
# (default: build). Extra arguments go to CMake's configure step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
. "$root/scripts/utf8-locale.sh"
# CMake takes ';' in any path as its list separator and cannot configure there.
case "$root:$build" in
  *\;*) echo "build: CMake cannot build in a folder whose path holds ';': move the checkout or BUILD_DIR ($root, $build)" >&2
         exit 2 ;;
esac
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" "$@" >/dev/null
cmake --build "$build" ${BUILD_TARGETS:+--target $BUILD_TARGETS} >&2
