# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Sourced: a shell test's checks and their count. CHECKS_NAME names the test in its lines; a failure
# is a line on standard error, `NAME: FAIL what`.
checks=0
failures=0
# fail WHAT...: a check that failed, said in words.
fail() {
    checks=$((checks + 1))
    failures=$((failures + 1))
    printf '%s: FAIL %s\n' "$CHECKS_NAME" "$*" >&2
}
# pass: a check that held.
pass() { checks=$((checks + 1)); }
expect() { # what, expected, actual
    checks=$((checks + 1))
    if [ "$2" != "$3" ]; then
        failures=$((failures + 1))
        printf '%s: FAIL %s\n  expected: %s\n  actual:   %s\n' "$CHECKS_NAME" "$1" "$2" "$3" >&2
    fi
}
# The closing line, `NAME: N passed, N failed`, and whether all passed.
checks_summary() {
    echo "$CHECKS_NAME: $((checks - failures)) passed, $failures failed"
    [ "$failures" -eq 0 ]
}
