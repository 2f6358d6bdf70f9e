#!/usr/bin/env bash
# scripts/install-deps.sh run by a user who is not root, on a machine without
# sudo, with packages missing: it says that root is needed, and installs
# nothing. `id` and `dpkg-query` are stand-ins here, so nothing on this
# machine decides the case; the PATH holds only what the script may use.
#   install_deps_test.sh SOURCE_DIR
root="$1"
. "$(dirname "$0")/../support/shell_checks.sh"
checks_work_folder "$(mktemp -d)"

bin="$work/bin"
mkdir -p "$bin"
for tool in bash env dpkg grep cat; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
printf '#!%s\n[ "$1" = -u ] && echo 1000 || echo "uid=1000(user)"\n' "$(command -v bash)" >"$bin/id"
printf '#!%s\nexit 1\n' "$(command -v bash)" >"$bin/dpkg-query"
chmod +x "$bin/id" "$bin/dpkg-query"

out=$(PATH="$bin" "$bin/bash" "$root/scripts/install-deps.sh" 2>&1)
status=$?
if [ "$status" -eq 1 ] && grep -q "needs root, and sudo is not installed" <<<"$out" && grep -q "wine32:i386" <<<"$out"; then
  ok "no root, no sudo: says so, names the missing packages, exit 1"
else
  bad "no root, no sudo: exit $status" "$out"
fi
exit $fail
