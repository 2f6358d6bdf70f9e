#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the demo, the release
# (zip, checksums, optional signing) and the layout checks (clang-format,
# clang-tidy) need.
# Safe to run again: it does nothing when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build
  g++-mingw-w64-i686 mingw-w64-tools binutils-mingw-w64-i686
  googletest
  wine wine32:i386 fonts-wine
  xvfb xauth x11-utils imagemagick
  python3 nlohmann-json3-dev tmux jq
  clang-format clang-tidy
  zip unzip osslsigncode openssl
)

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  missing=("${packages[@]}")
else
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: these Debian packages are missing: ${missing[*]}" >&2
    echo "install-deps: installing them needs root, and sudo is not installed: run $0 as root once" >&2
    exit 1
  fi
  SUDO="sudo"
fi
echo "installing: ${missing[*]}" >&2
$SUDO dpkg --add-architecture i386
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${packages[@]}" >&2
