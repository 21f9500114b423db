#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the two programs where they are missing or stale, then moves and clicks the pointer of the
# default simulated machine with the AmigaOS 4 program, its trace and event journal on standard error,
# and ends with what happened, in words. More words after the command go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
case $PWD in
*'"'*)
    echo "demo: the project's path cannot hold a \" (CMake cannot configure there): $PWD" >&2
    exit 1
    ;;
esac
scripts/deps.sh demo
# Configured again when the last configure did not finish (it leaves a cache but no build files).
if [ ! -f build/CMakeCache.txt ] || [ ! -f build/Makefile ]; then
    cmake -S . -B build >/dev/null
fi
cmake --build build -j"$(nproc)" --target mivora_amigaos4 mivora_morphos >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
rc=0
MIVORA_TRACE=$log MIVORA_EVENTS=$log build/amigaos4/Mivora X=100 Y=50 CLICK "$@" || rc=$?
cat "$log" >&2
pointer=$(sed -n 's/^# pointer //p' "$log")
screen=$(sed -n 's/^# boot [a-z0-9]* screen=\("[^"]*"\) \([0-9]*x[0-9]*\).*/\1 (\2)/p' "$log")
clicks=$(grep -c '^command=[0-9]* class=0x02 .* code=0x0068 ' "$log" || true)
events=$(grep -c '^command=' "$log" || true)
{
    echo
    echo "What happened: the pointer of the simulated screen $screen ended at $pointer;"
    echo "the input stream received $events events, $clicks left-button click(s) among them;"
    echo "return code $rc. (Simulated: nothing moves on your own screen; see the README for display=x11.)"
} >&2
exit "$rc"
