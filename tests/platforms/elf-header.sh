# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Sourced by the checks of the platforms' files, with the shell tests' checks (`fail WHAT` counts a
# failure of FILE's): `elf_header TOOLS FILE TYPE` reads its ELF header (then `field NAME` gives a field
# of it) and fails what is not ELF32, big-endian, PowerPC, of TYPE (EXEC or REL).
# shellcheck source=scripts/checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/checks.sh"
field() { sed -n "s/^ *$1: *//p" <<<"$header"; }
elf_header() {
    file=$2
    CHECKS_NAME=$file
    header=$("${1}readelf" -h "$file") || {
        echo "FAILED: $file: not an ELF file"
        exit 1
    }
    [ "$(field Class)" = ELF32 ] || fail "class $(field Class), not ELF32"
    [[ "$(field Data)" == *"big endian"* ]] || fail "byte order $(field Data), not big-endian"
    [ "$(field Machine)" = PowerPC ] || fail "machine $(field Machine), not PowerPC"
    [[ "$(field Type)" == "$3"* ]] || fail "type $(field Type), not $3"
}
