#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# memcheck of both programs on representative command lines (success, each action, failures), then of
# both test binaries (the runs of many millions of calls left out, for time). Where the programs are
# linked statically, their dynamic copies are checked.
# Usage: scripts/valgrind.sh BUILD_DIR. Fails on any error or leak, or a run whose outputs are not whole.
set -euo pipefail
build=${1:-build}
runs=0
check() { # machine, words...
    local machine=$1
    shift
    for b in amigaos4 morphos; do
        # The programs' dynamic copies where the programs are static: valgrind follows the C library's
        # allocations only in a dynamic program.
        program=$build/$b/Mivora
        [ -x "$build/dynamic/$b/Mivora" ] && program=$build/dynamic/$b/Mivora
        rm -f "$build/valgrind.trace" "$build/valgrind.events"
        if ! MIVORA_MACHINE="$machine" MIVORA_TRACE="$build/valgrind.trace" MIVORA_EVENTS="$build/valgrind.events" \
            valgrind -q --error-exitcode=99 --leak-check=full \
            --errors-for-leak-kinds=definite,indirect "$program" "$@" >/dev/null 2>"$build/valgrind.err"; then
            echo "valgrind: $program $* (MIVORA_MACHINE=$machine) failed:" >&2
            cat "$build/valgrind.err" >&2
            exit 1
        fi
        if [ -s "$build/valgrind.err" ]; then
            echo "valgrind: $program $* reported:" >&2
            cat "$build/valgrind.err" >&2
            exit 1
        fi
        touch "$build/valgrind.events"
        if ! "$build/mivora_check_outputs" --trace "$build/valgrind.trace" --events "$build/valgrind.events" \
            --error "$build/valgrind.err"; then
            echo "valgrind: $program $*: its outputs are not whole" >&2
            exit 1
        fi
        runs=$((runs + 1))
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
for suite in "$build"/mivora_amigaos4_tests "$build"/mivora_morphos_tests; do
    if ! valgrind -q --error-exitcode=99 "$suite" --gtest_brief=1 --gtest_filter='-Memory.TenThousand*' \
        >"$build/valgrind-suite.log" 2>&1; then
        echo "valgrind: $suite failed:" >&2
        grep -v "^\[" "$build/valgrind-suite.log" | head -60 >&2
        exit 1
    fi
    runs=$((runs + 1))
done
echo "valgrind: $runs runs clean (the programs and both test suites)"
