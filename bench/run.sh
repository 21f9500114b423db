#!/usr/bin/env bash
# Measures, on one Xvfb: the AmigaOS 4 program moving and clicking a real pointer (display=x11); xdotool
# doing the same at its fastest (--delay 0) and by default; the floor, one XCB client (linked dynamically,
# and statically as the program is) and one Xlib client that do the least that moves and clicks (one
# connection, the XTest query, one motion, one press, one release, one round trip); and the default
# simulated run against /bin/true. The commands of a group run
# in turn, round after round (bench/alternate.cpp), so that a machine whose speed drifts weighs on all
# of them alike. Prints medians and ratios, then how UNSELECT and boot grow with the icons.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
[ -f build/CMakeCache.txt ] || cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target mivora_amigaos4 mivora_x11 mivora_xcb_click mivora_xcb_click_static \
    mivora_xlib_click mivora_alternate mivora_unselect_scaling >/dev/null
. scripts/xvfb.sh
start_xvfb
rounds=${MIVORA_BENCH_ROUNDS:-1000}
alternate=build/bench/mivora_alternate
program="build/amigaos4/Mivora X=100 Y=50 CLICK"

declare -A median
collect() { # the alternate runner's "name median" lines into `median`
    local name value
    while read -r name value; do median[$name]=$value; done
}
# Only the program reads MIVORA_MACHINE: the whole group may have it.
collect < <(MIVORA_MACHINE=display=x11 "$alternate" "$rounds" "x11=$program" \
    "xdotool_fast=xdotool mousemove 100 50 click --delay 0 1" \
    "xcb=build/x11/mivora_xcb_click 100 50" "xcb_static=build/x11/mivora_xcb_click_static 100 50" \
    "xlib=build/x11/mivora_xlib_click 100 50")
collect < <(MIVORA_MACHINE=display=x11 "$alternate" 30 "xdotool=xdotool mousemove 100 50 click 1")
collect < <(env -u MIVORA_MACHINE "$alternate" $((rounds * 2)) "simulated=$program" "true=/bin/true")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r <= g ? "met" : "not met") }'; }
line() { printf '  %-50s %9s ms\n' "$1" "${median[$2]}"; }
goal() { # label, a, b, goal
    local r
    r=$(ratio "${median[$2]}" "${median[$3]}")
    printf '  %-36s %5s   (goal: at most %s; %s)\n' "$1" "$r" "$4" "$(verdict "$r" "$4")"
}
echo "medians of one run, $(date +%F), $(nproc) cores, $(uname -sr):"
line "Mivora X=100 Y=50 CLICK, display=x11" x11
line "xdotool mousemove 100 50 click --delay 0 1" xdotool_fast
line "xdotool mousemove 100 50 click 1 (its default)" xdotool
line "XCB floor client, linked dynamically" xcb
line "XCB floor client, linked statically" xcb_static
line "Xlib floor client" xlib
line "Mivora X=100 Y=50 CLICK, simulated" simulated
line "/bin/true" true
echo "ratios:"
goal "simulated / /bin/true" simulated true 1.0
goal "x11 / xdotool --delay 0" x11 xdotool_fast 0.75
goal "x11 / XCB floor, dynamic" x11 xcb 1.0
goal "x11 / XCB floor, static" x11 xcb_static 1.2
printf '  %-36s %5s\n' "XCB floor / Xlib floor" "$(ratio "${median[xcb]}" "${median[xlib]}")"
build/bench/mivora_unselect_scaling
