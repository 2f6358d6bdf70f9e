#!/usr/bin/env bash
# Builds the release of the current commit twice, from two copies of its
# sources in two differently named folders, one after the other (the second
# with another umask and locale, as another machine would have), and checks
# that the two packages and the binaries in them are byte-identical.
# Uncommitted changes are not part of it: it checks what a commit gives.
#   scripts/check-reproducible.sh [WORK_DIR]   (default build-reproducible)
# WORK_DIR is made here and marked as this script's; a folder that exists
# takes the check only when it is empty or marked so, and only the two
# trees the check makes in it are removed before it runs again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${1:-$root/build-reproducible}"
commit="$(git -C "$root" rev-parse HEAD)"
export SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct "$commit")"
marker=.made-by-check-reproducible
if [ -e "$work" ] && [ ! -e "$work/$marker" ]; then
  if [ ! -d "$work" ] || [ -n "$(ls -A "$work")" ]; then
    echo "check-reproducible: $work is not a folder this check made; give a new or empty folder" >&2
    exit 2
  fi
fi
mkdir -p "$work"
work="$(cd "$work" && pwd)"
touch "$work/$marker"

trees=("$work/first" "$work/second-in-a-longer-folder-name")
rm -rf "${trees[@]}"
umasks=(0022 0077)
locales=(C.UTF-8 C)
for i in 0 1; do
  tree="${trees[$i]}"
  mkdir -p "$tree/src"
  git -C "$root" archive "$commit" | tar -x -C "$tree/src"
  echo "building $commit in $tree" >&2
  (umask "${umasks[$i]}"; export LC_ALL="${locales[$i]}"
   RELEASE_BUILD_DIR="$tree/build" DIST_DIR="$tree/dist" "$tree/src/scripts/release.sh") >/dev/null 2>"$tree/release.log" ||
    { cat "$tree/release.log" >&2; exit 1; }
  sleep 2  # the second build runs at another time, whatever the machine's speed
done

first="${trees[0]}" second="${trees[1]}"
compare=(dist/SHA256SUMS build/bin/Tessaly.tpx build/bin/Tessaly.tpx.debug build/bin/tessaly-host.exe)
for zip in "$first"/dist/*.zip; do compare+=("dist/${zip##*/}"); done
status=0
for file in "${compare[@]}"; do
  if cmp -s "$first/$file" "$second/$file"; then
    echo "same: $file ($(stat -c %s "$first/$file") bytes)"
  else
    echo "DIFFERENT: $file" >&2
    cmp -l "$first/$file" "$second/$file" 2>&1 | head -5 >&2 || true
    status=1
  fi
done
[ $status -eq 0 ] && echo "reproducible: two builds of $commit are byte-identical"
exit $status
