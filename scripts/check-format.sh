#!/usr/bin/env bash
# Checks that every C and C++ file of the project is laid out as .clang-format
# says, by Debian 12's clang-format (14): prints what differs and fails.
# Changes nothing; `clang-format -i FILE` lays a file out.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.c' '*.cpp' '*.h' ':!:tests/third_party/*' | xargs -0 clang-format --dry-run -Werror
