#!/usr/bin/env bash
# scripts/check-reproducible.sh given a folder it did not make: it refuses,
# before building anything, and what the folder holds stays.
#   check_reproducible_folder_test.sh SOURCE_DIR
root="$1"
. "$(dirname "$0")/../support/shell_checks.sh"
checks_work_folder "$(mktemp -d)"

mkdir -p "$work/victim"
echo "three years of work" >"$work/victim/thesis.txt"
echo "notes" >"$work/a-file"
# folder | what it holds afterwards
cases=(
  "$work/victim|$work/victim/thesis.txt"
  "$work/a-file|$work/a-file"
)
for case in "${cases[@]}"; do
  folder="${case%%|*}" kept="${case#*|}"
  out=$(cd "$work" && timeout 60 "$root/scripts/check-reproducible.sh" "$folder" 2>&1)
  status=$?
  if [ "$status" -eq 2 ] && [ -s "$kept" ] && grep -qF "$folder is not a folder this check made" <<<"$out"; then
    ok "${folder##*/}: refused, ${kept##*/} kept"
  else
    bad "${folder##*/}: exit $status, ${kept##*/} $([ -s "$kept" ] && echo kept || echo gone)" "$out"
  fi
done
# A relative name, as a user types it, from the folder it is relative to.
out=$(cd "$work" && timeout 60 "$root/scripts/check-reproducible.sh" victim 2>&1)
status=$?
[ "$status" -eq 2 ] && [ -s "$work/victim/thesis.txt" ] && ok "victim, relative: refused" ||
  bad "victim, relative: exit $status" "$out"
exit $fail
