#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes cmake/program-order.txt, the order in which the static programs are linked: the code and data
# their runs touch, together and in the order they touch them, so that a run's start maps a few windows
# of the file rather than pieces of all of it. Traces runs of both programs (valgrind's lackey) on the
# default simulated machine and, when Xvfb is here, with display=x11. Run it again when the start-up,
# the calls a run makes or the compiler change; an order that has aged only costs speed (a name that is
# gone is passed over, a new function goes after those listed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
[ -f build/CMakeCache.txt ] || cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target mivora_amigaos4 mivora_morphos >/dev/null
. scripts/xvfb.sh
traces=$(mktemp -d)
CLEANUP_FILES+=("$traces")
pairs=()
n=0
trace() { # PROGRAM ARGUMENTS...: a lackey trace of a run of PROGRAM, named in `pairs`
    local program=$1
    n=$((n + 1))
    valgrind --tool=lackey --trace-mem=yes --log-file="$traces/$n" "$@" >/dev/null
    pairs+=("$program:$traces/$n")
}
export MIVORA_MACHINE=''
trace build/amigaos4/Mivora X=100 Y=50 CLICK
trace build/morphos/Mivora X=100 Y=50 CLICK
trace build/amigaos4/Mivora X=10 Y=20 DOUBLECLICK UNSELECT
trace build/amigaos4/Mivora X=40000
if command -v Xvfb >/dev/null; then
    start_xvfb
    MIVORA_MACHINE=display=x11 trace build/amigaos4/Mivora X=100 Y=50 CLICK
fi
python3 scripts/program_order.py cmake/program-order.txt "${pairs[@]}"
