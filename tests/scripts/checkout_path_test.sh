#!/usr/bin/env bash
# The repository cloned into a folder whose path holds every character a
# Windows path may and a shell would act on, configured and built there with
# its own scripts, and a few tests run in that build: the build's commands
# take the path as a path, never as shell text. The name carries two command
# substitutions of a command that leaves a trace.
#   checkout_path_test.sh SOURCE_DIR
root="$1"
. "$(dirname "$0")/../support/shell_checks.sh"
stop_wine() { [ -d "${odd:-}/build/wineprefix" ] && WINEPREFIX="$odd/build/wineprefix" wineserver -k 2>/dev/null; true; }
checks_work_folder "$(mktemp -d)" stop_wine

# A command on the PATH that leaves a trace when anything runs it.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho ran >>"%s/ran"\n' "$work" >"$work/bin/tessaly-ran"
chmod +x "$work/bin/tessaly-ran"
export PATH="$work/bin:$PATH"
odd="$work/a b 'c' & \$d \`tessaly-ran\` \$(tessaly-ran) 50% !x/tessaly"
mkdir -p "$(dirname "$odd")"
if ! git clone -q "$root" "$odd" 2>"$work/clone.log"; then
  bad "git clone" "$(cat "$work/clone.log")"
  exit $fail
fi
# The build's own prefix and Wine server, not those of the suite around it.
unset WINEPREFIX
BUILD_DIR="$odd/build" BUILD_TARGETS="Tessaly tessaly-host simcam include_layers" \
  "$odd/scripts/build.sh" >"$work/build.log" 2>&1
built=$?
[ ! -e "$work/ran" ] && ok "no command ran from the path" || bad "the path's commands ran $(wc -l <"$work/ran") times"
if [ "$built" -eq 0 ]; then
  ok "configured and built in the odd path"
else
  bad "build in the odd path:" "$(tail -30 "$work/build.log")"
  exit $fail
fi

if out=$(ctest --test-dir "$odd/build" -R '^(module_tables|host_interface_doc)$' --output-on-failure 2>&1) &&
   grep -q "100% tests passed, 0 tests failed out of 2" <<<"$out"; then
  ok "module_tables and host_interface_doc pass there"
else
  bad "tests in the odd path:" "$out"
fi
out=$(cd "$work" && "$odd/build/bin/tessaly-host" get 1 "$odd/picture 1.jpg" 2>&1)
status=$?
if [ "$status" -eq 0 ] && [ -s "$odd/picture 1.jpg" ]; then
  ok "the launcher there saves a picture into the odd path"
else
  bad "tessaly-host get 1 in the odd path: exit $status" "$out"
fi
# CMake itself takes ';' as its list separator in any path: the script says so.
out=$(BUILD_DIR="$work/semi;colon" "$odd/scripts/build.sh" 2>&1)
status=$?
[ "$status" -eq 2 ] && grep -q "CMake cannot build in a folder whose path holds ';'" <<<"$out" &&
  ok "a ';' in the build path: refused, saying why" || bad "a ';' in the build path: exit $status" "$out"
exit $fail
