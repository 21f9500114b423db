#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks a MorphOS executable as the platform's loader takes it: ELF32, big-endian, PowerPC, a
# relocatable file (type REL) with every symbol resolved, the start-up first in its code, only the three
# relocation kinds the loader applies, each against a section symbol, .sbss right after .sdata, and the
# symbol __abox__ = 1 that marks a native program.
#   check-morphos-executable.sh TOOL-PREFIX EXECUTABLE
set -uo pipefail
tools=$1 executable=$2
# shellcheck source=tests/platforms/elf-header.sh
. "$(dirname "$0")/elf-header.sh"
elf_header "$tools" "$executable" REL

undefined=$("${tools}nm" -u "$executable" | awk '{ print $NF }' | tr '\n' ' ')
[ -z "${undefined// /}" ] || fail "undefined symbols: $undefined"
"${tools}nm" "$executable" | grep -qE '^0*1 A __abox__$' || fail "no __abox__ = 1: not marked a native program"

# The relocations: kinds and the symbols they are against (every one a section's own symbol).
kinds=$("${tools}readelf" -rW "$executable" | awk '$3 ~ /^R_PPC/ { print $3 }' | sort -u | tr '\n' ' ')
for kind in $kinds; do
    case $kind in
    R_PPC_ADDR32 | R_PPC_ADDR16_HA | R_PPC_ADDR16_LO) ;;
    *) fail "a relocation of kind $kind, which the loader does not apply" ;;
    esac
done
sections=$("${tools}readelf" -SW "$executable" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\) .*/\1/p' | tr '\n' ' ')
against=$("${tools}readelf" -rW "$executable" | awk '$3 ~ /^R_PPC/ { print $5 }' | sort -u)
while IFS= read -r symbol; do
    [ -z "$symbol" ] || [[ " $sections " == *" $symbol "* ]] || fail "a relocation against $symbol, not a section"
done <<<"$against"

# The start-up first in .text; .sbss right after .sdata.
first=$("${tools}objdump" -d --start-address=0 --stop-address=4 "$executable" | awk '/^ +0:/ { print $6 }')
[ "$first" = b ] || fail "its code does not begin with the start-up's branch (${first:-nothing})"
sdata_size=$("${tools}readelf" -SW "$executable" | awk '$2 == ".sdata" { print $6 }')
sbss_address=$("${tools}readelf" -SW "$executable" | awk '$2 == ".sbss" { print $4 }')
[ -z "$sbss_address" ] || [ $((16#$sbss_address)) -eq $((16#${sdata_size:-0})) ] ||
    fail ".sbss is not placed right after .sdata"

size=$(stat -c %s "$executable")
if [ "$failures" -eq 0 ]; then
    echo "morphos-ppc: $executable is a MorphOS executable of $size bytes (ELF32 big-endian PowerPC REL, __abox__, start-up first, relocations ${kinds% } against sections)"
fi
exit $((failures > 0))
