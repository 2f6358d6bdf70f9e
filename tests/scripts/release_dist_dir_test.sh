#!/usr/bin/env bash
# scripts/release.sh with a relative DIST_DIR, taken from where it is started
# (the zip is made in another folder), and a step that fails naming itself.
# Runs on the release build the release_build test made, so that nothing is
# compiled again.
#   release_dist_dir_test.sh SOURCE_DIR RELEASE_BUILD_DIR DIST_DIR
root="$1" build="$2" dist="$3"
. "$(dirname "$0")/../support/shell_checks.sh"
checks_work_folder "$(mktemp -d)"

out=$(cd "$work" && RELEASE_BUILD_DIR="$build" DIST_DIR=reldist "$root/scripts/release.sh" 2>&1)
status=$?
zips=("$work"/reldist/*.zip)
if [ "$status" -eq 0 ] && [ -f "${zips[0]}" ] && cmp -s "$work/reldist/SHA256SUMS" "$dist/SHA256SUMS"; then
  ok "DIST_DIR=reldist: ${zips[0]#"$work"/} made, the same bytes as the release build's"
else
  bad "DIST_DIR=reldist: exit $status" "$out" "$(ls -lR "$work")"
fi

# The zip cannot be written where a folder stands in its temporary's place.
mkdir -p "$work/blocked/${zips[0]##*/}.tmp/inside"
out=$(cd "$work" && RELEASE_BUILD_DIR="$build" DIST_DIR=blocked "$root/scripts/release.sh" 2>&1)
status=$?
if [ "$status" -ne 0 ] && grep -qE "^release: failed \(exit [0-9]+\) at line [0-9]+: .*zip\.tmp" <<<"$out"; then
  ok "a failing step: exit $status, named"
else
  bad "a failing step: exit $status, not named" "$out"
fi
exit $fail
