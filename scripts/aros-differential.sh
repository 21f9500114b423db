#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The model held to AROS on generated cases (tests/aros/differential.py): command lines parsed by
# ReadArgs inside AROS and taken by the tool as its answer to `?`, moves and clicks on public screens of
# five sizes; the same cases run on the model; each must agree, or be a difference named in
# docs/platforms.md. The cases come from a seed (MIVORA_AROS_SEED, else the time), which it prints;
# MIVORA_AROS_CASE=N runs case N of that seed alone. MIVORA_AROS_LINES and MIVORA_AROS_MOVES say how many
# (3000 and 1000).
#   aros-differential.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
aros=$build/aros-x86_64
if [ ! -x "$aros/Mivora" ] || [ ! -x "$aros/Observer" ] || [ ! -x "$aros/ReadArgsProbe" ] ||
    [ ! -f "$aros/aros-system" ] || [ ! -x "$build/morphos/ReadArgsProbe" ]; then
    echo "aros-differential: no AROS build in $build (no x86_64-aros-g++ or AROS system): left out"
    echo "aros-differential: 0 passed, 0 failed"
    exit 0
fi
seed=${MIVORA_AROS_SEED:-$(date +%s)}
case_number=${MIVORA_AROS_CASE:-0}
for value in "$seed" "$case_number" "${MIVORA_AROS_LINES:-3000}" "${MIVORA_AROS_MOVES:-1000}"; do
    [[ "$value" =~ ^[0-9]{1,12}$ ]] || { echo "aros-differential: \"$value\" is not a number" >&2; exit 2; }
done
. scripts/xvfb.sh
start_xvfb
# shellcheck source=scripts/aros-boot.sh
. scripts/aros-boot.sh
work=$(mktemp -d)
CLEANUP_FILES+=("$work")
trap 'stop_aros; stop_xvfbs' EXIT
python3 tests/aros/differential.py generate "$seed" "$case_number" "${MIVORA_AROS_LINES:-3000}" \
    "${MIVORA_AROS_MOVES:-1000}" "$work"
copy=$work/system
cp -a "$(cat "$aros/aros-system")" "$copy"
cp -a "$work/t" "$copy/t"
cp "$aros/Mivora" "$aros/Observer" "$aros/ReadArgsProbe" "$copy/t/"
printf '%s\n' 'SYS:t/ReadArgsProbe <SYS:t/lines >SYS:t/probe' 'SYS:t/Observer SYS:t/cases SYS:t/report' \
    'Echo done >SYS:t/done' >"$copy/S/Startup-Sequence"
boot_aros "$copy" "$work/boot.log" 300 || { cat "$copy/t/problem" >&2; echo "aros-differential: 0 passed, 1 failed"; exit 1; }
mv "$copy/t" "$work/aros"
rm -rf "$copy"
python3 tests/aros/differential.py compare "$work" "$build"
