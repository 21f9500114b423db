#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Holds the newlib slots of platform/amigaos4/sdk_layout.def to newlib's own libc.a: each C library
# function there is a stub that loads its slot's offset and jumps through newlib.library's interface.
#   check-newlib-slots.sh OBJDUMP LINK-TRACE LAYOUT.DEF
# LINK-TRACE is the linker's --trace of the program's link, which names the libc.a it took.
set -uo pipefail
objdump=$1 trace=$2 layout=$3
libc=$(grep -o '^(/[^)]*/libc\.a)' "$trace" | head -1 | tr -d '()')
[ -n "$libc" ] || { echo "FAILED: the link in $trace took no libc.a"; exit 1; }
stubs=$("$objdump" -d "$libc") || { echo "FAILED: cannot read $libc"; exit 1; }
CHECKS_NAME=newlib
# shellcheck source=scripts/checks.sh
. "$(dirname "$0")/../../scripts/checks.sh"
checked=0
while read -r function offset; do
    found=$(awk -v f="<$function>:" '$2 == f { getline; sub(/.*li +r12,/, ""); print; exit }' <<<"$stubs")
    checked=$((checked + 1))
    [ "$found" = "$offset" ] || fail "newlib's $function is the slot at ${found:-nothing}, not $offset"
done < <(sed -n 's/^NEWLIB_SLOT(\([a-z_]*\), \([0-9]*\))$/\1 \2/p' "$layout")
[ "$checked" -gt 0 ] || { echo "FAILED: no NEWLIB_SLOT in $layout"; exit 1; }
[ "$failures" -eq 0 ] && echo "newlib: $checked slots where libc.a's stubs jump"
exit $((failures > 0))
