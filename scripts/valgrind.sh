#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# memcheck of both programs on representative command lines (success, each action, failures), then of
# both test binaries (the runs of many millions of calls left out, for time). Where the programs are
# linked statically, their dynamic copies are checked. The runs go side by side, one a core.
# Usage: scripts/valgrind.sh BUILD_DIR. Fails on any error or leak, or a run whose outputs are not whole.
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cores=$(nproc)
runs=()
# start NAME COMMAND...: a run in the background, when a core is free; its lines of failure in work/NAME.why.
start() {
    local name=$1
    shift
    while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do
        wait -n || true
    done
    ("$@" >"$work/$name.why" 2>&1) &
    runs+=("$name:$!")
}
# program_run DIR PROGRAM MACHINE WORDS...: one run of a program under memcheck, its outputs checked whole.
program_run() {
    local dir=$1 program=$2 machine=$3
    shift 3
    mkdir -p "$dir"
    if ! MIVORA_MACHINE="$machine" MIVORA_TRACE="$dir/trace" MIVORA_EVENTS="$dir/events" \
        valgrind -q --error-exitcode=99 --leak-check=full \
        --errors-for-leak-kinds=definite,indirect "$program" "$@" >/dev/null 2>"$dir/err"; then
        echo "valgrind: $program $* (MIVORA_MACHINE=$machine) failed:"
        cat "$dir/err"
        return 1
    fi
    if [ -s "$dir/err" ]; then
        echo "valgrind: $program $* reported:"
        cat "$dir/err"
        return 1
    fi
    touch "$dir/events"
    if ! "$build/mivora_check_outputs" --trace "$dir/trace" --events "$dir/events" --error "$dir/err"; then
        echo "valgrind: $program $*: its outputs are not whole"
        return 1
    fi
}
# suite_run SUITE: a test binary under memcheck. Not the loader's stops of a program that touches or
# jumps to an address it was not given (memcheck reports those very touches, made on purpose), nor of
# one that runs a file's mapping past the file's end (valgrind cannot read code there, and ends).
suite_run() {
    local faults='ProgramFile/Stops.*/touch:ProgramFile/Stops.*/touchFromUnknownCode:ProgramFile/Stops.*/jump'
    faults+=':ProgramFile/Stops.*/busJump:ProgramFile.TheLoaderFailing*'
    if ! valgrind -q --error-exitcode=99 "$1" --gtest_brief=1 --gtest_filter="-Memory.TenThousand*:$faults" \
        >"$work/$(basename "$1").log" 2>&1; then
        echo "valgrind: $1 failed:"
        grep -v "^\[" "$work/$(basename "$1").log" | head -60
        return 1
    fi
}
# The suites first: they take longest.
for suite in "$build"/mivora_amigaos4_tests "$build"/mivora_morphos_tests; do
    start "$(basename "$suite")" suite_run "$suite"
done
check() { # machine, words...
    local machine=$1 b program
    shift
    for b in amigaos4 morphos; do
        # The programs' dynamic copies where the programs are static: valgrind follows the C library's
        # allocations only in a dynamic program.
        program=$build/$b/Mivora
        [ -x "$build/dynamic/$b/Mivora" ] && program=$build/dynamic/$b/Mivora
        start "run${#runs[@]}" program_run "$work/run${#runs[@]}" "$program" "$machine" "$@"
    done
}
icons="selected=Work:Docs/A selected=Work:B icon=Work:Docs/C"
check ""
check "" X=100 Y=50
check "" CLICK
check "" DOUBLECLICK
check "$icons" UNSELECT
check "$icons" X=5 Y=6 UNSELECT CLICK DOUBLECLICK
check "input=none" CLICK
check "pubscreen=none" X=1
check "workbench=38" CLICK
check "fail=AllocVecTags:2" X=1 Y=1
check "fail=ReadArgs" X=1 CLICK
failed=0
for run in "${runs[@]}"; do
    if ! wait "${run##*:}"; then
        cat "$work/${run%%:*}.why" >&2
        failed=$((failed + 1))
    fi
done
[ "$failed" -eq 0 ] || exit 1
echo "valgrind: ${#runs[@]} runs clean (the programs and both test suites)"
