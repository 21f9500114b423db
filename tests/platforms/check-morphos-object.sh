#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the MorphOS object of the tool: PowerPC code whose undefined symbols are all provided on the
# platform (the start-up's SysBase and DOSBase, the link library's Printf, ixemul's C functions), and
# which defines its own library bases and main.
#   check-morphos-object.sh TOOL-PREFIX OBJECT
set -uo pipefail
tools=$1 object=$2
# shellcheck source=tests/platforms/elf-header.sh
. "$(dirname "$0")/elf-header.sh"
elf_header "$tools" "$object" REL

provided=" SysBase DOSBase Printf puts printf memset memcpy strcpy strlen "
symbols=$("${tools}nm" "$object")
while read -r symbol; do
    [[ "$provided" == *" $symbol "* ]] || fail "needs $symbol, which neither the start-up, the link library nor ixemul provides"
done < <(awk '$1 == "U" { print $2 }' <<<"$symbols")
for own in IntuitionBase WorkbenchBase main; do
    awk -v name="$own" '$NF == name && $1 != "U" { found = 1 } END { exit !found }' <<<"$symbols" ||
        fail "does not define $own itself"
done
if [ "$failures" -eq 0 ]; then
    echo "morphos-ppc: $object needs only $(awk '$1 == "U" { printf "%s ", $2 }' <<<"$symbols")and defines IntuitionBase, WorkbenchBase and main"
fi
exit $((failures > 0))
