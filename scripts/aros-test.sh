#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tool on a real Amiga-family system: AROS, hosted on Linux, on an Xvfb of its own. A table of cases
# runs the AROS build inside AROS, where our observer (tests/aros/observer.cpp) reports what Intuition
# saw of each: the pointer, each left-button message with its position, DoubleClick()'s verdict. Each case
# that our model can run is run on the hosted MorphOS build as well, and must end the same way (pointer,
# button, presses and releases, console). A broken tool (its release sent as a press) must fail the table.
# Usage: scripts/aros-test.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
aros=$build/aros-x86_64
if [ ! -x "$aros/Mivora" ] || [ ! -x "$aros/Observer" ] || [ ! -f "$aros/aros-system" ]; then
    echo "aros: no AROS build in $build (no x86_64-aros-g++ or AROS system): the AROS table is left out"
    echo "aros: 0 passed, 0 failed"
    exit 0
fi
system=$(cat "$aros/aros-system")
model=$build/morphos/Mivora
. scripts/xvfb.sh
start_xvfb
# shellcheck source=scripts/aros-boot.sh
. scripts/aros-boot.sh
work=$(mktemp -d)
cleanup() {
    stop_aros
    rm -rf "$work"
    stop_xvfbs
}
trap cleanup EXIT

# The cases: name, the tool's words, what Intuition must see after it (pointer; left-button messages,
# `down@X,Y:verdict`, the verdict of each press after a case's first), its console bytes (printf format),
# and the answer it is given on its input. Each starts where the one before it ended.
names=() words=() pointers=() buttons=() consoles=() answers=()
case_() {
    names+=("$1") words+=("$2") pointers+=("$3") buttons+=("$4") consoles+=("${5:-}") answers+=("${6:-}")
}
template='X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S: '
case_ "an absolute move" "X=100 Y=200" 100,200 ""
case_ "CLICK" "CLICK" 100,200 "down@100,200 up@100,200"
case_ "DOUBLECLICK" "X=300 Y=300 DOUBLECLICK" 300,300 "down@300,300 up@300,300 down@300,300:double up@300,300"
case_ "CLICK DOUBLECLICK: three presses, the last two doubles" "X=400 Y=250 CLICK DOUBLECLICK" 400,250 \
    "down@400,250 up@400,250 down@400,250:double up@400,250 down@400,250:double up@400,250"
case_ "Y left out keeps the row" "X=500" 500,250 ""
case_ "X left out keeps the column" "Y=100" 500,100 ""
case_ "a negative X keeps the column" "X=-5 Y=300" 500,300 ""
case_ "a position past the screen's edge stops at its last pixel" "X=5000 Y=5000" 799,599 ""
case_ "a position past the largest WORD stops at the edge, never wraps" "X=40000 Y=10" 799,10 ""
case_ "X=0 Y=0 is the top-left corner" "X=0 Y=0" 0,0 ""
case_ "a command line the template refuses: nothing happens, nothing printed" "X=10O CLICK" 0,0 ""
case_ "a click on the screen's top row lands in the window, the title bar behind it" "X=100 Y=0 CLICK" 100,0 \
    "down@100,0 up@100,0"
case_ "? with an answer on its input" "?" 200,150 "down@200,150 up@200,150" "$template" "X=200 Y=150 CLICK"
case_ "UNSELECT is accepted and does nothing" "UNSELECT CLICK" 200,150 "down@200,150 up@200,150"

CHECKS_NAME=aros
CHECKER=$build/mivora_check_outputs
# shellcheck source=scripts/checks.sh
. scripts/checks.sh

# run_aros NAME TOOL LEFT-OUT CASE-INDEX...: boots a copy of the system, less the file LEFT-OUT (a path
# in it, or ""), that runs the cases with TOOL; the report and the console outputs stay in $work/NAME.
run_aros() {
    local name=$1 tool=$2 left_out=$3 i
    local copy=$work/$name.system out=$work/$name
    shift 3
    mkdir -p "$out"
    cp -a "$system" "$copy"
    mkdir -p "$copy/t"
    cp "$tool" "$copy/t/Mivora"
    cp "$aros/Observer" "$copy/t/Observer"
    : >"$copy/t/cases"
    for i in "$@"; do
        if [ -n "${answers[$i]}" ]; then
            printf '%s\n' "${answers[$i]}" >"$copy/t/answer$i"
            echo "SYS:t/Mivora >SYS:t/out$i <SYS:t/answer$i ${words[$i]}" >>"$copy/t/cases"
        else
            echo "SYS:t/Mivora >SYS:t/out$i ${words[$i]}" >>"$copy/t/cases"
        fi
    done
    [ -z "$left_out" ] || rm -f "${copy:?}/$left_out"
    # The script writes the last line of each output file itself, once its program has ended: a file
    # that does not end with it was cut.
    {
        printf 'Version SYS:t/Mivora >SYS:t/version\nVersion SYS:t/Mivora FULL >SYS:t/versionfull\n'
        printf 'SYS:t/Observer SYS:t/cases SYS:t/report\n'
        for i in version versionfull report "${@/#/out}"; do
            printf 'Echo "%s" >>SYS:t/%s\n' "$(end_line "$i")" "$i"
        done
        printf 'Echo done >SYS:t/done\n'
    } >"$copy/S/Startup-Sequence"
    boot_aros "$copy" "$out/bootstrap.log" || true
    cp "$copy"/t/out* "$copy"/t/report "$copy"/t/version* "$copy"/t/problem "$out/" 2>/dev/null || true
    rm -rf "$copy"
    if [ ! -e "$out/problem" ]; then
        for i in version versionfull report "${@/#/out}"; do
            whole_output "$name" "$out/$i"
        done
    fi
}
# The line the script writes last into its output file NAME.
end_line() { printf -- '-- end of %s' "$1"; }
# whole_output BOOT FILE: the file ends with its script's last line (after a prompt, on the prompt's
# line), which is then taken off.
whole_output() {
    local file=$2 marker size last
    marker=$(end_line "$(basename "$file")")
    size=$(stat -c %s "$file" 2>/dev/null || echo 0)
    if [ "$size" -gt "${#marker}" ] && [ "$(tail -c $((${#marker} + 1)) "$file")" = "$marker" ]; then
        pass
        # What the program wrote: everything before the line, to its last byte.
        head -c $((size - ${#marker} - 1)) "$file" >"$file.program"
        mv "$file.program" "$file"
    else
        last=$(tail -c 200 "$file" 2>/dev/null | tail -1)
        fail "$1: $(basename "$file") does not end with the line its script writes last (it ends [$last])"
    fi
}

# What the observer reported for the Nth case of a boot (the line after the screen's), and its parts.
report_line() { sed -n "$(($2 + 2))p" "$work/$1/report"; }
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p; s/^$1=\([^ ]*\).*/\1/p" <<<"$2" | head -1; }
seen_buttons() { sed -n 's/.* buttons=//p' <<<"$1"; }

# check_case BOOT INDEX POSITION: the case as Intuition saw it, against the table and against the model.
check_case() {
    local boot=$1 i=$2 at=$3 line before console
    line=$(report_line "$boot" "$at")
    if [ "$at" -eq 0 ]; then
        before=$(sed -n '1s/.*pointer=//p' "$work/$boot/report" 2>/dev/null)
    else
        before=$(field pointer "$(report_line "$boot" $((at - 1)))")
    fi
    local want_pointer=${pointers[$i]}
    [ "$want_pointer" = unmoved ] && want_pointer=$before
    if [ -z "$line" ]; then
        fail "${names[$i]}: AROS reported nothing ($(cat "$work/$boot/problem" 2>/dev/null || echo 'no report line'))"
        return
    fi
    console=$(cat "$work/$boot/out$i" 2>/dev/null; echo x)
    console=${console%x}
    local want_console
    want_console=$(printf '%b' "${consoles[$i]}"; echo x)
    want_console=${want_console%x}
    if [ "$(field pointer "$line")" != "$want_pointer" ] || [ "$(seen_buttons "$line")" != "${buttons[$i]}" ] ||
        [ "$console" != "$want_console" ] || [ "$(field rc "$line")" != 0 ]; then
        fail "${names[$i]} (Mivora ${words[$i]}): Intuition saw pointer=$(field pointer "$line") buttons=[$(seen_buttons "$line")], console [$console], rc $(field rc "$line"); expected pointer=$want_pointer buttons=[${buttons[$i]}], console [$want_console]"
        return
    fi
    pass
    [ -x "$model" ] || return 0
    # The same case on our model of the platform, from where AROS's pointer was.
    local trace=$work/model.trace events=$work/model.events out downs ups state
    rm -f "$events"
    # shellcheck disable=SC2086
    out=$(printf '%s\n' "${answers[$i]}" | MIVORA_MACHINE="screen=800x600 pointer=$before ${model_machine:-}" \
        MIVORA_TRACE=$trace MIVORA_EVENTS=$events whole "$model" ${words[$i]}; echo x)
    out=${out%x}
    downs=$(grep -c 'class=0x02 .*code=0x0068' "$events" 2>/dev/null || true)
    ups=$(grep -c 'class=0x02 .*code=0x00E8' "$events" 2>/dev/null || true)
    state=$(sed -n 's/^# pointer //p' "$trace")
    local seen_downs seen_ups seen_state model_state
    seen_downs=$( (grep -o 'down@' <<<"$line" || true) | wc -l)
    seen_ups=$( (grep -o 'up@' <<<"$line" || true) | wc -l)
    seen_state=up
    [ "$seen_downs" -gt "$seen_ups" ] && seen_state=down
    model_state=$(sed -n 's/^# button //p' "$trace")
    if [ "$state" != "$(field pointer "$line")" ] || [ "${downs:-0}" != "$seen_downs" ] ||
        [ "${ups:-0}" != "$seen_ups" ] || [ "$model_state" != "$seen_state" ] || [ "$out" != "$console" ]; then
        fail "${names[$i]}: the model ends at pointer=$state with $downs presses, $ups releases, button $model_state, console [$out]; AROS at pointer=$(field pointer "$line") with $seen_downs presses, $seen_ups releases, button $seen_state, console [$console]"
    else
        pass
    fi
}

all=()
for i in "${!names[@]}"; do all+=("$i"); done
run_aros table "$aros/Mivora" "" "${all[@]}"
for i in "${!names[@]}"; do check_case table "$i" "$i"; done
# AROS's own Version command, on the program file: its tag, not the kernel's version. (AROS's Version
# prints the name and the version, and with FULL the date too, as its locale writes dates.)
for query in "version|Mivora 1.1" "versionfull|Mivora 1.1 (10/24/14)"; do
    printed=$(tr -d '\r' <"$work/table/${query%%|*}" 2>/dev/null || echo "no output")
    expect "Version (${query%%|*}) of SYS:t/Mivora inside AROS" "${query#*|}" "$printed"
done

# A missing resource: workbench.library, loaded from disk when first opened, left out of the copy.
case_ "workbench.library missing: its line, and no action" "X=5 Y=5 CLICK" unmoved "" \
    "Unable to open 'workbench.library' \\n"
missing=$((${#names[@]} - 1))
run_aros missing "$aros/Mivora" Libs/workbench.library "$missing"
model_machine=workbench=none check_case missing "$missing" 0

# The table must catch a broken tool: one whose release is sent as a press.
run_aros broken "$aros/Mivora-broken" "" 2
broken_line=$(report_line broken 0)
if [ -z "$broken_line" ] || [ "$(seen_buttons "$broken_line")" = "${buttons[2]}" ]; then
    fail "a tool that sends its release as a press passes \"${names[2]}\" (Intuition saw [${broken_line:-nothing}])"
else
    pass
    echo "aros: a tool that sends its release as a press fails \"${names[2]}\": Intuition saw buttons=[$(seen_buttons "$broken_line")]"
fi

checks_summary
