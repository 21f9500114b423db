#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks an AmigaOS 4 executable as the platform's loader and a user need it: ELF32, big-endian,
# PowerPC, type EXEC, entry newlib's _start, its relocations kept, nothing undefined, nothing linked but
# newlib (and the compiler's own support library), and the version tag where the Version command finds it.
#   check-amigaos4-executable.sh TOOL-PREFIX EXECUTABLE LINK-TRACE
# TOOL-PREFIX is the toolchain's tools without their name (/opt/ppc-amigaos/bin/ppc-amigaos-); LINK-TRACE
# is the linker's --trace of the same link.
set -uo pipefail
tools=$1 executable=$2 trace=$3
# shellcheck source=tests/platforms/elf-header.sh
. "$(dirname "$0")/elf-header.sh"
elf_header "$tools" "$executable" EXEC

symbols=$("${tools}nm" "$executable")
start=$(awk '$3 == "_start" { print $1 }' <<<"$symbols")
entry=$(field "Entry point address")
[ -n "$start" ] || fail "no _start"
if [ -z "$start" ] || [ $((16#$start)) -ne $((entry)) ]; then fail "entry $entry is not _start (${start:-none})"; fi

"${tools}readelf" -S "$executable" | grep -q ' \.rela\.text ' || fail "no .rela.text: the loader cannot relocate it"

undefined=$("${tools}nm" -u "$executable" | awk '{ print $NF }' | tr '\n' ' ')
[ -z "${undefined// /}" ] || fail "undefined symbols: $undefined"

# Every file the link took in besides the program's own object: newlib's start-up and C library, or
# the compiler's support library.
inputs=$(grep -v ': mode ' "$trace" | sed 's/^ *//' | grep -v '^/tmp/.*\.o$')
[ -n "$inputs" ] || fail "the link trace is empty"
while IFS= read -r input; do
    [ -z "$input" ] && continue
    file=${input#(}
    file=${file%%)*}
    case "$file" in
    */newlib/lib/*.o | */newlib/lib/*.a | */libgcc.a) ;;
    *) fail "linked from outside newlib: $input" ;;
    esac
done <<<"$inputs"
grep -q 'newlib/lib/crtbegin.o' "$trace" || fail "not started by newlib's crtbegin.o"

# The Version command looks for "$VER: " and reads up to a NUL or a line feed.
# shellcheck disable=SC2016 # a literal $VER
tags=$(grep -aoP '\$VER: [^\x00\n]*' "$executable")
# shellcheck disable=SC2016
[ "$tags" = '$VER: Mivora 1.1 (24.10.2014)' ] || fail "version tag: ${tags:-none}"

size=$(stat -c %s "$executable")
if [ "$failures" -eq 0 ]; then
    echo "amigaos4-ppc: $executable is a real AmigaOS 4 executable of $size bytes (ELF32 big-endian PowerPC EXEC, entry _start, relocations kept, newlib alone, $tags)"
fi
exit $((failures > 0))
