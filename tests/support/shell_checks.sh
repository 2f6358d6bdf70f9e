# Sourced by the shell-side tests: a work folder of the test's own, removed
# when the test ends, and the ok/bad lines whose tally is the test's exit
# status.
#   . "$(dirname "$0")/support/shell_checks.sh"
#   checks_work_folder PATH [CLEANUP_FUNCTION]   sets work=PATH, made empty
#   ok TEXT | bad TEXT [DETAIL...]               then: exit $fail
# A test whose clean-up must do more than remove the folder names a function;
# it runs before the folder goes.

fail=0
ok() { echo "ok   $1"; }
bad() { echo "FAIL $1"; shift; printf '%s\n' "$@"; fail=1; }

checks_work_folder() {
    work="$1"
    rm -rf "$work"
    mkdir -p "$work"
    checks_cleanup="${2:-}"
    trap 'if [ -n "$checks_cleanup" ]; then "$checks_cleanup"; fi; rm -rf "$work"' EXIT
}

# For the tests that drive tessaly-host through the Wine wrapper: run ARGS...
# gives the tool's output (both streams, without carriage returns) and its
# status; check NAME EXPECTED_STATUS PATTERN -- ARGS... holds them to a
# pattern.
checks_host_tool() {
    checks_host="$1"
}
run() { "$WINE_RUN" "$checks_host" "$@" 2>&1 | tr -d '\r'; return "${PIPESTATUS[0]}"; }
check() {
    local name="$1" want="$2" pattern="$3"
    shift 4
    local out status
    out=$(run "$@")
    status=$?
    if [ "$status" -ne "$want" ]; then
        bad "$name: exit $status, wanted $want" "$out"
        return
    fi
    if ! grep -qaE -- "$pattern" <<<"$out"; then
        bad "$name: no /$pattern/ in:" "$out"
        return
    fi
    ok "$name"
}
