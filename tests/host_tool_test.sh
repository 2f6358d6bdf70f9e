#!/usr/bin/env bash
# The host tool as a user meets it: output, messages and exit statuses.
set -u
host="$1"
run() { "$WINE_RUN" "$host" "$@" 2>&1 | tr -d '\r'; return "${PIPESTATUS[0]}"; }
fail=0
check() {  # check NAME EXPECTED_STATUS PATTERN -- ARGS...
  local name="$1" want="$2" pattern="$3"; shift 4
  local out status
  out=$(run "$@"); status=$?
  if [ "$status" -ne "$want" ]; then echo "FAIL $name: exit $status, wanted $want"; echo "$out"; fail=1; return; fi
  if ! grep -qE -- "$pattern" <<<"$out"; then echo "FAIL $name: no /$pattern/ in:"; echo "$out"; fail=1; return; fi
  echo "ok   $name"
}
check info 0 'name +"Digita Supported Camera"' -- info
check info-before 0 'Before DCP_Init:' -- info
check info-model 0 'model 0 +id 0, name "Digita Supported Camera", flags 7' -- info
check error-lost 0 '^-1014: The connection with the camera was lost\.$' -- error -1014
check error-internal 0 '^0: An internal error occurred\.$' -- error 0
check error-not-a-number 2 "is not a status code" -- error abc
check error-missing 2 "error takes one status code" -- error
check unknown-command 2 "unknown command 'frobnicate'" -- frobnicate
check unknown-option 2 "unknown option '--bogus'" -- --bogus info
check help 0 'Usage: tessaly-host' -- --help
check no-module 1 'cannot load' -- --module 'C:\\nowhere\\Tessaly.tpx' info
exit $fail
