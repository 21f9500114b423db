#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every case of tests/executables/cases.txt, and a few runs of large descriptions and of X11
# displays that cannot be had, with the programs of two build folders (both builds' programs each), and
# compares console, standard error, trace, journal and return code byte for byte: a change of structure
# must leave every output as it was. Every run's outputs must be whole (the later build's
# mivora_check_outputs). Prints the cases that differ and in what (VERBOSE=1: how), then a count; exit 1
# when any does.
#   scripts/compare-builds.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR
set -uo pipefail
before=$(cd "$1" && pwd) && after=$(cd "$2" && pwd) || exit 2
cd "$(dirname "$0")/.." || exit 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }

# run SIDE PROGRAM MACHINE INPUT WORDS...: the run's outputs into $work/SIDE.*
run() {
    local side=$1 program=$2 machine=$3 input=$4
    shift 4
    rm -f "$work/$side.trace" "$work/$side.events"
    printf '%s' "$input" | (cd "$work" && MIVORA_MACHINE=$machine MIVORA_MACHINE_FILE=${MACHINE_FILE:-} \
        MIVORA_TRACE="$work/$side.trace" MIVORA_EVENTS="$work/$side.events" DISPLAY=${RUN_DISPLAY:-:1999} \
        timeout 60 "$program" "$@" >"$work/$side.out" 2>"$work/$side.err")
    echo $? >"$work/$side.rc"
    touch "$work/$side.trace" "$work/$side.events"
    # Each run's outputs whole, by the later build's check.
    if ! "$after/mivora_check_outputs" --trace "$work/$side.trace" --events "$work/$side.events" \
        --error "$work/$side.err" 2>"$work/$side.whole"; then
        cat "$work/$side.whole"
        echo broken >>"$work/broken"
    fi
}

compared=0 differing=0
compare() { # NAME BUILD MACHINE INPUT WORDS...
    local name=$1 build=$2 machine=$3 input=$4 what differs=""
    shift 4
    run before "$before/$build/Mivora" "$machine" "$input" "$@"
    run after "$after/$build/Mivora" "$machine" "$input" "$@"
    compared=$((compared + 1))
    for what in out err trace events rc; do
        touch "$work/before.$what" "$work/after.$what"
        if ! cmp -s "$work/before.$what" "$work/after.$what"; then
            differs+=" $what"
            [ -z "${VERBOSE:-}" ] || diff "$work/before.$what" "$work/after.$what" | head -6
        fi
    done
    if [ -n "$differs" ]; then
        differing=$((differing + 1))
        echo "compare-builds: $build $name: differs in:$differs"
    fi
}

for build in amigaos4 morphos; do
    while IFS='|' read -r name machine input words builds _; do
        name=$(trim "$name")
        [[ -z "$name" || "$name" == \#* ]] && continue
        builds=$(trim "${builds:-}")
        [[ -n "$builds" && " $builds " != *" $build "* ]] && continue
        arguments=()
        eval "arguments=($words)"
        compare "$name" "$build" "$(trim "$machine")" "$(trim "$input")" "${arguments[@]}"
    done <tests/executables/cases.txt
    # Large descriptions: icons in ten drawers, and a drawer each; selected ones cleared.
    for shape in ten each; do
        icons=$work/icons.txt
        awk -v shape=$shape 'BEGIN { for (i = 0; i < 20000; i++)
            printf "%s=\"Work:Drawer %d/icon%d\"\n", (i % 7 ? "icon" : "selected"), (shape == "ten" ? i % 10 : i), i }' \
            >"$icons"
        MACHINE_FILE=$icons compare "icons-$shape" "$build" "" "" UNSELECT X=3
        MACHINE_FILE=$icons compare "icons-$shape-plain" "$build" "" "" X=3 CLICK
    done
    for display in :1999 "foo/:1999" "$(printf 'h%.0s' {1..90}):0"; do
        RUN_DISPLAY=$display compare "x11 $display" "$build" display=x11 "" X=3
    done
done
broken=$( [ -f "$work/broken" ] && wc -l <"$work/broken" || echo 0)
echo "compare-builds: $compared runs, $differing differing, $broken runs whose outputs are not whole"
[ "$differing" -eq 0 ] && [ "$broken" -eq 0 ]
