#!/usr/bin/env bash
# Measures, side by side on one Xvfb: the AmigaOS 4 program moving and clicking a real pointer
# (display=x11), xdotool doing the same, the floor (one XTest connection, motion, press, release,
# round trip), and the default simulated run against /bin/true. Prints medians and ratios, then how
# UNSELECT and boot grow with the icons.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
[ -f build/CMakeCache.txt ] || cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target mivora_amigaos4 mivora_x11 mivora_xtest_click mivora_unselect_scaling >/dev/null
. scripts/xvfb.sh
start_xvfb
csv=$(mktemp)
sim_csv=$(mktemp)
# hyperfine runs each command without a shell; the description goes in the environment of the whole
# measurement, where only Mivora reads it.
MIVORA_MACHINE=display=x11 hyperfine -N --warmup 20 --min-runs 1000 --export-csv "$csv" \
    -n xtest-floor "build/x11/mivora_xtest_click 100 50" \
    -n mivora-x11 "build/amigaos4/Mivora X=100 Y=50 CLICK" \
    -n xdotool "xdotool mousemove 100 50 click 1" >/dev/null 2>&1
hyperfine -N --warmup 20 --min-runs 1000 --export-csv "$sim_csv" \
    -n mivora-simulated "build/amigaos4/Mivora X=100 Y=50 CLICK" \
    -n true "/bin/true" >/dev/null 2>&1
tail -n +2 "$sim_csv" >>"$csv"
median() { awk -F, -v name="$1" '$1 == name { printf "%.3f", $4 * 1000 }' "$csv"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
x11=$(median mivora-x11) xdotool=$(median xdotool) floor=$(median xtest-floor)
sim=$(median mivora-simulated) truth=$(median true)
echo "medians (ms) on $(nproc) cores, $(date +%F):"
printf '  %-34s %8s ms\n' "Mivora X=100 Y=50 CLICK, display=x11" "$x11" "xdotool mousemove 100 50 click 1" "$xdotool" \
    "minimal XTest client (floor)" "$floor" "Mivora X=100 Y=50 CLICK, simulated" "$sim" "/bin/true" "$truth"
echo "ratios:"
echo "  simulated / true        $(ratio "$sim" "$truth")   (goal: within 1.5)"
echo "  x11 / XTest floor       $(ratio "$x11" "$floor")   (goal: within 1.3)"
echo "  xdotool / XTest floor   $(ratio "$xdotool" "$floor")"
echo "  x11 / xdotool           $(ratio "$x11" "$xdotool")"
rm -f "$csv" "$sim_csv"
build/bench/mivora_unselect_scaling
