#!/usr/bin/env bash
# The resource compiler for CMake: i686-w64-mingw32-windres, run so that no
# path of the checkout or the build reaches its preprocessor's command line.
# windres hands that command to a shell with the include folders and the
# source file barely quoted, so a path holding a backtick, $, & or a quote
# was run as shell text. Here the source's folder and each include folder are
# reached through links with plain names in a scratch folder.
#   windres.sh [OPTIONS...] SOURCE OBJECT      (as CMake calls windres)
set -euo pipefail
absolute() { case "$1" in /*) printf '%s' "$1" ;; *) printf '%s' "$PWD/$1" ;; esac; }

args=("$@")
n=${#args[@]}
source="$(absolute "${args[n - 2]}")" object="$(absolute "${args[n - 1]}")"
scratch="$object.links"
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

ln -s "$(dirname "$source")" "$scratch/s"
ln -s "$source" "$scratch/s.rc"
# The source's own folder first, as for a file named by its real path.
options=(-I s)
links=0
for ((i = 0; i < n - 2; i++)); do
  arg="${args[i]}" folder=
  case "$arg" in
    -I) i=$((i + 1)); folder="${args[i]}" ;;
    -I*) folder="${arg#-I}" ;;
    *) options+=("$arg") ;;
  esac
  if [ -n "$folder" ]; then
    links=$((links + 1))
    ln -s "$(absolute "$folder")" "$scratch/i$links"
    options+=(-I "i$links")
  fi
done
cd "$scratch"
i686-w64-mingw32-windres "${options[@]}" s.rc "$object"
