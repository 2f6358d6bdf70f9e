#!/usr/bin/env bash
# Checks that no function of the importer (import/) is longer than 60 lines,
# by Debian 12's clang-tidy (14) and its readability-function-size check,
# run for the i686 Windows target against the mingw-w64 headers. Prints the
# functions that are too long and fails; changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
tidy="$(command -v clang-tidy-14 || command -v clang-tidy)"
cxx=/usr/lib/gcc/i686-w64-mingw32/12-win32/include/c++
"$tidy" -quiet -checks='-*,readability-function-size' -warnings-as-errors='*' \
  -config='{CheckOptions: [{key: readability-function-size.LineThreshold, value: 60}]}' \
  import/*.cpp -- --target=i686-w64-mingw32 -std=c++17 -nostdinc++ \
  -isystem "$cxx" -isystem "$cxx/i686-w64-mingw32" -isystem "$cxx/backward" \
  -Iimport -Iloader -Iinclude -Icommon -DNOMINMAX -DWIN32_LEAN_AND_MEAN -D_WIN32_WINNT=0x0501 2>/dev/null
