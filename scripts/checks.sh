# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Sourced: a shell test's checks and their count. CHECKS_NAME names the test in its lines.
checks=0
failures=0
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
