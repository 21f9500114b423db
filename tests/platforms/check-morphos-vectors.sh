#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Holds the MorphOS vectors of the table of calls and platform/morphos/sdk_layout.def to the MorphOS SDK:
# each library vector to the SDK's fd file (its offset, counted from the file's bias, and its argument
# registers), and each ixemul vector to the stub of ixemul's glue in libc.a, which loads the function from
# the base array.
#   check-morphos-vectors.sh FD-FOLDER OBJDUMP LIBC.A LAYOUT.DEF CALLS.DEF
set -uo pipefail
fd=$1 objdump=$2 libc=$3 layout=$4
calls=$(cd "$(dirname "$5")" && pwd)/$(basename "$5") # as cpp finds it from the lister
CHECKS_NAME=morphos-vectors
# shellcheck source=scripts/checks.sh
. "$(dirname "$0")/../../scripts/checks.sh"
checked=0
while read -r library function offset registers; do
    checked=$((checked + 1))
    found=$(awk -v want="$function" '
        /^##bias/ { bias = $2; next } /^##/ || /^\*/ || !NF { next }
        { name = $0; sub(/\(.*/, "", name)
          if (name == want) { regs = $0; sub(/^[^)]*\)/, "", regs); gsub(/[(),]/, " ", regs); gsub(/\//, " ", regs)
                              print bias, regs; exit }
          bias += 6 }' "$fd/${library}_lib.fd" | tr -s ' ' | sed 's/ $//')
    want="$offset $(tr '/' ' ' <<<"$registers")"
    [ "$found" = "${want% }" ] || fail "$library.library $function is at ${found:-nothing} in the fd file, not $want"
done < <(cpp -P -DCALLS="\"$calls\"" "$(dirname "$0")/morphos-vectors.c" | grep -o '@vector[^@]*@' |
    sed 's/^@vector //; s/ *@$//; s/, /\//g')
stubs=$("$objdump" -d "$libc") || { echo "FAILED: cannot read $libc"; exit 1; }
while read -r function vector; do
    checked=$((checked + 1))
    found=$(awk -v f="<$function>:" '$2 == f { for (i = 0; i < 6; i++) { getline
        if ($0 ~ /lwz +r12,[0-9]+\(r12\)/ && $0 !~ /,0\(r12\)/) { sub(/.*lwz +r12,/, ""); sub(/\(r12\).*/, ""); print $0 / 4 + 1; exit } } }' <<<"$stubs")
    [ "$found" = "$vector" ] || fail "ixemul's $function is vector ${found:-none} in libc.a, not $vector"
done < <(sed -n 's/^IXEMUL\(_DIRECT\)\{0,1\}(\([a-z_]*\), \([0-9]*\))$/\2 \3/p' "$layout")
[ "$checked" -gt 25 ] || fail "only $checked vectors found in $calls and $layout"
[ "$failures" -eq 0 ] && echo "morphos-vectors: $checked library and ixemul vectors where the SDK has them"
exit $((failures > 0))
