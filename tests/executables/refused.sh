#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A program file the loader must refuse as it is built: the run, contained as a user's, ends with 20 and
# one line on standard error that says what it says, and runs nothing (no trace is left).
#   refused.sh FILE EMULATOR LOADER TEXT
set -uo pipefail
file=$1 emulator=$2 loader=$3 text=$4
IFS=';' read -r -a emulate <<<"$emulator"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
MIVORA_TRACE="$work/trace" timeout 60 "$(dirname "$0")/../../scripts/contain.sh" "${emulate[@]}" "$loader" "$file" X=1 \
    </dev/null >"$work/out" 2>"$work/err"
rc=$?
err=$(cat "$work/err")
if [ "$rc" = 20 ] && [ "$(wc -l <"$work/err")" = 1 ] && [[ "$err" == Mivora:\ * ]] && [[ "$err" == *"$text"* ]] &&
    [ ! -e "$work/trace" ] && [ ! -s "$work/out" ]; then
    echo "refused: $file: $err"
    exit 0
fi
echo "refused: FAIL $file: return code $rc, standard error [$err], trace $([ -e "$work/trace" ] && echo left || echo none)" >&2
exit 1
