#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures, on one Xvfb: the AmigaOS 4 program moving and clicking a real pointer (display=x11); xdotool
# doing the same at its fastest (--delay 0) and by default; the floor, one XCB client (linked dynamically,
# and statically as the program is) and one Xlib client that do the least that moves and clicks (one
# connection, the XTest query, one motion, one press, one release, one round trip), the same XCB client
# making the round trips the program makes (each event waited for); and the default
# simulated run against /bin/true. Each ratio comes from a pair of commands of its own, run in turn,
# round after round, in an order shuffled each round (bench/alternate.cpp), so that a machine whose
# speed drifts weighs on both alike. A control pair, the program against a byte-identical copy of
# itself, measures how far apart two runs of the same work time here: each ratio is printed with that
# band. The simulated run is held to /bin/true and to the floor of starting a program at all, an empty
# static C program (bench/empty.c); the instructions each executes (valgrind's callgrind: exact, whatever
# the machine's load) are printed beside them. Prints medians and ratios, then how UNSELECT and boot grow
# with the icons.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
[ -f build/CMakeCache.txt ] || cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target mivora_amigaos4 mivora_morphos mivora_x11 mivora_xcb_click mivora_xcb_click_static \
    mivora_xlib_click mivora_alternate mivora_unselect_scaling >/dev/null
rounds=${MIVORA_BENCH_ROUNDS:-1000}
alternate=build/bench/mivora_alternate
program="build/amigaos4/Mivora X=100 Y=50 CLICK"
# The copy lies beside the program, on the same file system, and goes with the run.
copy=build/bench/Mivora-copy
. scripts/xvfb.sh
cp build/amigaos4/Mivora "$copy"
CLEANUP_FILES+=("$copy")
copied="$copy X=100 Y=50 CLICK"
# The empty static C program, as a C compiler makes it.
empty=build/bench/empty-static
gcc -O2 -static -o "$empty" bench/empty.c
# A file just written runs faster than one read back from the disk (its pages lie in the cache as the
# writer left them): every file timed is put in the same state first, its cached pages dropped, so that
# the control's band is the machine's, not the page cache's.
# (A page still to be written back cannot be dropped: each file is written back first.)
for file in build/amigaos4/Mivora "$copy" /bin/true "$empty"; do
    sync -- "$file"
    dd if="$file" iflag=nocache count=0 status=none
done

declare -A median
pair() { # PREFIX ROUNDS NAME=COMMAND...: a pair run side by side, its medians into `median` under PREFIX;
    # a run that does not return 0 stops the benchmark with its line (the runner's own)
    local prefix=$1 output name value
    shift
    output=$("$alternate" "$@") || exit 1
    while read -r name value; do median[$prefix$name]=$value; done <<<"$output"
}
# Each ratio from a pair of its own, measured side by side (in an order shuffled each round), so that
# what else runs in a group weighs on neither. The simulated run first, before any X server runs.
MIVORA_MACHINE='' pair "" $((rounds * 2)) "simulated=$program" "true=/bin/true"
MIVORA_MACHINE='' pair empty_ $((rounds * 2)) "simulated=$program" "empty=$empty"
MIVORA_MACHINE='' pair control_ $((rounds * 2)) "program=$program" "copy=$copied"
start_xvfb
# Only the program reads MIVORA_MACHINE: the whole group may have it.
export MIVORA_MACHINE=display=x11
pair fast_ "$rounds" "x11=$program" "xdotool=xdotool mousemove 100 50 click --delay 0 1"
pair x11_control_ "$rounds" "program=$program" "copy=$copied"
pair dynamic_ "$rounds" "x11=$program" "xcb=build/x11/mivora_xcb_click 100 50"
pair static_ "$rounds" "x11=$program" "xcb=build/x11/mivora_xcb_click_static 100 50"
pair rounds_ "$rounds" "x11=$program" "xcb=build/x11/mivora_xcb_click_static 100 50 each"
pair xlib_ "$rounds" "xcb=build/x11/mivora_xcb_click 100 50" "xlib=build/x11/mivora_xlib_click 100 50"
pair "" 30 "xdotool=xdotool mousemove 100 50 click 1"
unset MIVORA_MACHINE

# What a trace costs: a traced UNSELECT of 1,000 selected icons in one drawer (its walk makes 1,000,000
# hook calls, a trace line each) against writing the same bytes with dd, in writes of the trace's size.
selected=$(mktemp)
trace=build/bench/trace.out
CLEANUP_FILES+=("$selected" "$trace" "$trace.copy")
awk 'BEGIN { for (i = 0; i < 1000; i++) printf "selected=\"Work:Drawer/icon%d\"\n", i }' >"$selected"
MIVORA_MACHINE_FILE=$selected MIVORA_TRACE=$trace build/amigaos4/Mivora UNSELECT
trace_bytes=$(stat -c %s "$trace")
MIVORA_MACHINE_FILE=$selected MIVORA_TRACE=$trace pair trace_ 20 "traced=build/amigaos4/Mivora UNSELECT" \
    "dd=dd if=$trace of=$trace.copy bs=4096 status=none"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# The control's band: the farthest either control pair's ratio lies from 1 (the same work, timed twice).
band=$(awk -v s="$(ratio "${median[control_copy]}" "${median[control_program]}")" \
    -v x="$(ratio "${median[x11_control_copy]}" "${median[x11_control_program]}")" \
    'function d(r) { return r > 1 ? r - 1 : 1 - r } BEGIN { b = d(s) > d(x) ? d(s) : d(x); printf "%.2f", b }')
# Met, not met, or not met by less than the band (where the measurement cannot tell).
verdict() {
    awk -v r="$1" -v g="$2" -v b="$band" \
        'BEGIN { print (r <= g ? "met" : (r - b <= g ? "not met, within the control band" : "not met")) }'
}
line() { printf '  %-50s %9s ms\n' "$1" "${median[$2]}"; }
goal() { # label, a, b, goal
    local r
    r=$(ratio "${median[$2]}" "${median[$3]}")
    printf '  %-36s %5s ±%s   (goal: at most %s; %s)\n' "$1" "$r" "$band" "$4" "$(verdict "$r" "$4")"
}
echo "medians of one run, $(date +%F), $(nproc) cores, $(uname -sr), each pair side by side:"
line "Mivora X=100 Y=50 CLICK, simulated" simulated
line "/bin/true" true
line "Mivora X=100 Y=50 CLICK, simulated" empty_simulated
line "an empty static C program" empty_empty
line "Mivora X=100 Y=50 CLICK, display=x11" fast_x11
line "xdotool mousemove 100 50 click --delay 0 1" fast_xdotool
line "Mivora X=100 Y=50 CLICK, display=x11" dynamic_x11
line "XCB floor client, linked dynamically" dynamic_xcb
line "Mivora X=100 Y=50 CLICK, display=x11" static_x11
line "XCB floor client, linked statically" static_xcb
line "Mivora X=100 Y=50 CLICK, display=x11" rounds_x11
line "XCB floor client, the program's round trips, static" rounds_xcb
line "XCB floor client, linked dynamically" xlib_xcb
line "Xlib floor client" xlib_xlib
line "xdotool mousemove 100 50 click 1 (its default)" xdotool
line "Mivora X=100 Y=50 CLICK, simulated" control_program
line "  a byte-identical copy of it, simulated" control_copy
line "Mivora X=100 Y=50 CLICK, display=x11" x11_control_program
line "  a byte-identical copy of it, display=x11" x11_control_copy
echo "control (the copy against the program, the same work): simulated" \
    "$(ratio "${median[control_copy]}" "${median[control_program]}"), display=x11" \
    "$(ratio "${median[x11_control_copy]}" "${median[x11_control_program]}"): band ±$band"
echo "ratios, each ± the control band:"
goal "simulated / /bin/true" simulated true 1.0
goal "simulated / an empty static program" empty_simulated empty_empty 1.1
goal "x11 / xdotool --delay 0" fast_x11 fast_xdotool 0.75
goal "x11 / XCB floor, dynamic" dynamic_x11 dynamic_xcb 1.0
# The floor of three round trips makes fewer than the program's calls must (the XTest query, the
# pointer read at the screen's lock, one wait for each event): no goal, the ratio for what it shows.
printf '  %-36s %5s ±%s   (no goal: 3 round trips, the program makes 6)\n' "x11 / XCB floor, static" \
    "$(ratio "${median[static_x11]}" "${median[static_xcb]}")" "$band"
goal "x11 / XCB floor, its round trips" rounds_x11 rounds_xcb 1.2
printf '  %-36s %5s ±%s\n' "XCB floor / Xlib floor" "$(ratio "${median[xlib_xcb]}" "${median[xlib_xlib]}")" "$band"
# Instructions executed, counted by callgrind: the same every run, whatever else the machine does.
instructions() { # COMMAND...: the count, or why there is none
    local out
    out=$(MIVORA_MACHINE='' valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null) ||
        { echo "(valgrind failed: ${out##*$'\n'})"; return; }
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' <<<"$out"
}
echo "instructions executed (valgrind's callgrind):"
for counted in "Mivora X=100 Y=50 CLICK, simulated (AmigaOS 4)|$program" \
    "Mivora X=100 Y=50 CLICK, simulated (MorphOS)|build/morphos/Mivora X=100 Y=50 CLICK" \
    "/bin/true|/bin/true" "an empty static C program|$empty"; do
    # shellcheck disable=SC2086 # the command's words
    printf '  %-50s %9s\n' "${counted%%|*}" "$(instructions ${counted#*|})"
done
line "UNSELECT of 1,000 icons in one drawer, traced ($((trace_bytes / 1000000)) MB)" trace_traced
line "dd of the same bytes, 4 KiB a write" trace_dd
goal "traced / dd of its bytes" trace_traced trace_dd 2.0
build/bench/mivora_unselect_scaling

# What a large description costs: the peak resident memory of a run (no action) given N icons in a file,
# against the file's size and against a run with none.
echo "a description file of icons, peak resident memory of a run with no action:"
description=$(mktemp)
CLEANUP_FILES+=("$description")
# peak_kb FILE: the peak KB of a run given FILE; a run that does not end with 0 prints its line instead
# and fails.
peak_kb() {
    local out rc=0
    out=$(MIVORA_MACHINE_FILE=$1 /usr/bin/time -f %M build/amigaos4/Mivora 2>&1 >/dev/null) || rc=$?
    if [ "$rc" -ne 0 ]; then
        echo "${out%%$'\n'*}"
        return 1
    fi
    echo "${out##*$'\n'}"
}
write_icons() { # count shape
    awk -v n="$1" -v shape="$2" 'BEGIN {
        for (i = 0; i < n; i++)
            printf "icon=\"Work:Drawer %d/icon%d\"\n", (shape == "10 drawers" ? i % 10 : i), i }' >"$description"
}
row() { # label peak goal count
    local size r
    size=$(($(stat -c %s "$description") / 1024))
    r=$(ratio $(($2 - empty)) "$size")
    if [ "$4" -lt 100000 ]; then
        # Below 100,000 icons what every run with icons touches (its first pages of each kind) still
        # weighs more than the file: the goal is for the sizes where the file does.
        printf '  %-34s %10s %10s %9s\n' "$1" "$size" "$2" "$r"
        return
    fi
    printf '  %-34s %10s %10s %9s   (goal: at most %s; %s)\n' "$1" "$size" "$2" "$r" "$3" \
        "$(awk -v r="$r" -v g="$3" 'BEGIN { print (r <= g ? "met" : "not met") }')"
}
echo "pointer=1,2" >"$description"
empty=$(peak_kb "$description")
printf '  %-34s %10s %10s %9s\n' "icons, words" "file KB" "peak KB" "(peak - none) / file"
# The goals: the machine holds a description's paths once, so a run takes at most twice its file with
# the icons in ten drawers, and four times with a drawer (a window, and its entry in the table of
# windows) for each icon.
for shape in "10 drawers" "one drawer each"; do
    goal=2
    [ "$shape" = "10 drawers" ] || goal=4
    fitted=0
    for count in 10000 100000 1000000; do
        write_icons "$count" "$shape"
        if peak=$(peak_kb "$description"); then
            row "$count, $shape" "$peak" "$goal" "$count"
            fitted=$count
            continue
        fi
        echo "  $count, $shape: refused ($peak)"
        # The most icons of this shape that the machine takes, to within a hundredth: that row instead.
        low=$fitted high=$count
        while [ $((high - low)) -gt $((high / 100)) ]; do
            middle=$(((low + high) / 2))
            write_icons "$middle" "$shape"
            if peak_kb "$description" >/dev/null; then low=$middle; else high=$middle; fi
        done
        write_icons "$low" "$shape"
        peak=$(peak_kb "$description")
        row "$low (the most that fit), $shape" "$peak" "$goal" "$low"
        break
    done
done
printf '  %-34s %10s %10s\n' "none" "-" "$empty"
