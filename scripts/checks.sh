# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Sourced: a shell test's checks and their count. CHECKS_NAME names the test in its lines; a failure
# is a line on standard error, `NAME: FAIL what`. CHECKER is mivora_check_outputs, for `whole` (with an
# emulator's words before it, all joined by ';', where it is built for another CPU).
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
# The closing line, `NAME: N passed, N failed`, and whether all passed: the runs checked whole among them.
checks_summary() {
    local runs=0 broken=0
    if [ -f "$CHECKS_RUNS" ]; then
        runs=$(wc -l <"$CHECKS_RUNS")
        broken=$(grep -vc '^pass$' "$CHECKS_RUNS" || true)
        rm -f "$CHECKS_RUNS"
    fi
    checks=$((checks + runs))
    failures=$((failures + broken))
    if [ "$runs" -gt 0 ]; then
        echo "$CHECKS_NAME: $((checks - failures)) passed, $failures failed ($runs runs' outputs checked whole)"
    else
        echo "$CHECKS_NAME: $((checks - failures)) passed, $failures failed"
    fi
    [ "$failures" -eq 0 ]
}

# A run's outputs, checked whole by mivora_check_outputs (CHECKER, the build's): one check more, kept in
# a file so that a run inside a command substitution or a pipe still counts. The checks' summary reads it.
CHECKS_RUNS=$(mktemp)
# outputs_whole WHAT TRACE EVENTS ERROR: TRACE or EVENTS may be "" (not kept) or the same file.
outputs_whole() {
    local what=$1 trace=$2 events=$3 error=$4 arguments=() problem word words command=()
    # CHECKER's words, joined by ';': an emulator's before the program, where it needs one.
    IFS=';' read -r -a words <<<"$CHECKER"
    for word in "${words[@]}"; do
        [ -z "$word" ] || command+=("$word")
    done
    [ -f "$trace" ] && arguments+=(--trace "$trace")
    [ -f "$events" ] && arguments+=(--events "$events")
    arguments+=(--error "$error")
    if problem=$("${command[@]}" "${arguments[@]}" 2>&1); then
        echo pass >>"$CHECKS_RUNS"
    else
        printf '%s: FAIL %s: the outputs are not whole: %s\n' "$CHECKS_NAME" "$what" "$problem" | tee -a "$CHECKS_RUNS" >&2
    fi
}
# whole PROGRAM [WORDS...]: one run of a program of the tool's, with a trace and a journal of its own where
# MIVORA_TRACE and MIVORA_EVENTS name none, its outputs checked whole; its standard error passed on and
# its return code returned.
whole() {
    local dir rc=0 trace events
    dir=$(mktemp -d)
    trace=${MIVORA_TRACE:-$dir/trace}
    events=${MIVORA_EVENTS:-$dir/events}
    MIVORA_TRACE=$trace MIVORA_EVENTS=$events "$@" 2>"$dir/error" || rc=$?
    cat "$dir/error" >&2
    [ "$trace" = - ] && trace=$dir/error
    [ "$events" = - ] && events=$dir/error
    outputs_whole "$*" "$trace" "$events" "$dir/error"
    rm -rf "$dir"
    return "$rc"
}
