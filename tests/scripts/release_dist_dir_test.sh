#!/usr/bin/env bash
# scripts/release.sh with a relative DIST_DIR, taken from where it is started
# (the zip is made in another folder), and a step that fails naming itself.
# Runs on the release build the release_build test made, so that nothing is
# compiled again.
#   release_dist_dir_test.sh SOURCE_DIR RELEASE_BUILD_DIR
root="$1" build="$2"
. "$(dirname "$0")/../support/shell_checks.sh"
checks_work_folder "$(mktemp -d)"

# The package made with a relative DIST_DIR is held to one made here with an
# absolute one, at one time stamp, not to the release_build test's: a commit
# since then moves the time stamp taken from the checkout, and an edit since
# then rebuilds with the stamp of whichever run of release.sh came first (the
# signing test's is the time it ran).
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}"
out=$(RELEASE_BUILD_DIR="$build" DIST_DIR="$work/absdist" "$root/scripts/release.sh" 2>&1)
status=$?
[ "$status" -eq 0 ] || bad "DIST_DIR=$work/absdist: exit $status" "$out"
out=$(cd "$work" && RELEASE_BUILD_DIR="$build" DIST_DIR=reldist "$root/scripts/release.sh" 2>&1)
status=$?
zips=("$work"/reldist/*.zip)
if [ "$status" -eq 0 ] && [ -f "${zips[0]}" ] && cmp -s "$work/reldist/SHA256SUMS" "$work/absdist/SHA256SUMS"; then
  ok "DIST_DIR=reldist: ${zips[0]#"$work"/} made, the same bytes as with an absolute DIST_DIR"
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
