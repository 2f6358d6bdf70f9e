# Sourced by the shell-side tests, first thing (it answers --list): a test
# file is a set of named checks, each a function `test:NAME` that makes what
# it needs in a folder of its own ($work, empty at its start, removed after)
# and reports ok/bad lines. No check reads another's folder or output, so
# any one runs alone, in any order, and each is a test of its own in CTest.
#
#   . "$(dirname "$0")/support/shell_checks.sh"
#   host="$1"; shift                    # the file's own arguments
#   test:list-shows-four() { check ... ; }
#   checks_main "$@"                    # the rest: names or patterns
#
#   FILE --list                         the names, one a line
#   FILE ARGS...                        every check
#   FILE ARGS... NAME|PATTERN...        those named (shell patterns: 'json-*')
# The status is 0 when every selected check passed. A check whose clean-up
# must do more than remove its folder sets checks_cleanup to a function's
# name; it runs before the folder goes, however the check ends.

# Listing needs none of the file's own arguments: they may be missing then.
# Code outside the checks would still run, so it gets a folder to spoil.
checks_listing=0
if [ "${1:-}" = --list ]; then
    checks_listing=1
    set +u
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
fi

# An ok or bad line outside any check (a check merged in as plain lines, not
# as a test: function) fails the file, listing too, so that it cannot go
# unrun or spoil another check's folder.
fail=0
checks_current=""
checks_stray=0
ok() {
    [ -n "$checks_current" ] || checks_stray=1
    echo "ok   $1"
}
bad() {
    [ -n "$checks_current" ] || checks_stray=1
    echo "FAIL $1"
    shift
    printf '%s\n' "$@"
    fail=1
}

checks_names() { declare -F | sed -n 's/^declare -f test:\(.*\)$/\1/p'; }

checks_main() {
    if [ "$checks_stray" = 1 ]; then
        echo "FAIL $0 reports checks outside any test:NAME function; make each one a named check" >&2
        exit 1
    fi
    if [ "$checks_listing" = 1 ]; then
        checks_names
        exit 0
    fi
    local names=() name pattern selected
    while read -r name; do
        selected=0
        [ $# -eq 0 ] && selected=1
        for pattern in "$@"; do
            # shellcheck disable=SC2053 # a pattern on purpose
            [[ "$name" == $pattern ]] && selected=1
        done
        [ "$selected" = 1 ] && names+=("$name")
    done < <(checks_names)
    if [ ${#names[@]} -eq 0 ]; then
        echo "FAIL no check is named ${*:-at all} in $0; --list names them"
        exit 1
    fi
    local base status all=0
    base="$(pwd)/$(basename "$0" .sh).work.$$"
    for name in "${names[@]}"; do
        # A subshell each: what one check exports, changes to or traps stays
        # in it.
        (
            work="$base/$name"
            checks_current="$name"
            checks_cleanup=""
            mkdir -p "$work"
            trap 'if [ -n "$checks_cleanup" ]; then "$checks_cleanup"; fi; rm -rf "$work"' EXIT
            "test:$name"
            exit $fail
        )
        status=$?
        [ "$status" -eq 0 ] || all=1
    done
    rm -rf "$base"
    exit $all
}

# A test that is one scenario from end to end (not named checks): sets
# work=PATH, made empty, removed when the test ends, after CLEANUP_FUNCTION
# if one is named.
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
