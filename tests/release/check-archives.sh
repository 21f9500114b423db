#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the release archives with an LHA reader other than the one that packed them (lhasa): each one
# tests whole, lists and extracts exactly the files that were packed, with their bytes; the programs in
# them are the ones the platforms' compilers built for the test command; and the readme's header has
# every field the archive sites read, each on one line.
#   check-archives.sh DIST BUILD
set -uo pipefail
dist=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck disable=SC2016 # a literal $VER, in the program's tag
version=$(sed -n 's/.*\$VER: Mivora \([0-9][0-9.]*\) .*/\1/p' "$root/src/Mivora.cpp" | head -1)
# A test release (MIVORA_RELEASE_TEST=1) says so in its archives' names.
names=$version${MIVORA_RELEASE_TEST:+-test}
CHECKS_NAME=release
# shellcheck source=scripts/checks.sh
. "$root/scripts/checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Every file packed is stamped with the time of the last commit, as release.sh stamps them.
stamp=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}

# archive, architecture, the program the test command built (or none)
entries=("ppc-amigaos|ppc-amigaos >= 4.0.0|$build/amigaos4-ppc/Mivora")
# The MorphOS archive where the toolchain links, as the release script makes it.
[ -f "$build/morphos-ppc/Mivora" ] && entries+=("ppc-morphos|ppc-morphos|$build/morphos-ppc/Mivora")
entries+=("x86_64-aros|x86_64-aros|$build/aros-x86_64/Mivora" "src|generic|")
for entry in "${entries[@]}"; do
    IFS='|' read -r kind architecture program <<<"$entry"
    name=Mivora-$names-$kind
    archive=$dist/$name.lha
    if [ ! -f "$archive" ]; then
        expect "$name.lha exists" yes no
        continue
    fi
    expect "$name.lha tests whole" 0 "$(lhasa t "$archive" >/dev/null 2>&1; echo $?)"
    expected=$({
        printf '%s\n' Mivora/ Mivora/Mivora.readme Mivora/src/ Mivora/src/Mivora.cpp
        [ -z "$program" ] || echo Mivora/Mivora
    } | sort)
    listed=$(lhasa l "$archive" | awk '/^[-]+ /{n++; next} n == 1 { print $NF }' | sort)
    expect "$name.lha lists its files" "$expected" "$listed"
    mkdir -p "$work/$name"
    (cd "$work/$name" && lhasa xq "$archive")
    extracted=$(cd "$work/$name" && find . -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P\n' \) | sort)
    expect "$name.lha extracts its files" "$expected" "$extracted"
    expect "$name.lha: the files as packed" "" "$(diff -r "$dist/stage/$name" "$work/$name" 2>&1)"
    expect "$name.lha: the source" "" "$(cmp "$root/src/Mivora.cpp" "$work/$name/Mivora/src/Mivora.cpp" 2>&1)"
    expect "$name.lha: every file and drawer stamped with the last commit's time ($stamp)" "" \
        "$(cd "$work/$name" && find . -mindepth 1 -printf '%T@ %P\n' | grep -v "^$stamp\(\.0*\)\? ")"
    expect "$name.readme beside the archive: stamped with it too" "$stamp" "$(stat -c %Y "$dist/$name.readme")"
    if [ -n "$program" ]; then
        expect "$name.lha: the program the platform's compiler built" "" \
            "$(cmp "$program" "$work/$name/Mivora/Mivora" 2>&1)"
        # The archive's headers carry no Unix mode (they are the generic kind that Amiga-family
        # readers take): the program is packed from a file that may be run.
        expect "$name.lha: the program packed is executable" 755 \
            "$(stat -c %a "$dist/stage/$name/Mivora/Mivora")"
    fi
    # The header: the lines before the first blank one, one field a line.
    readme=$work/$name/Mivora/Mivora.readme
    header=$(sed '/^$/q' "$readme" | sed '/^$/d')
    for field in Short Author Uploader Type Version Architecture Requires; do
        expect "$name readme: one $field: line with a value" 1 \
            "$(grep -cE "^$field: +[^ ].*$" <<<"$header")"
    done
    expect "$name readme: nothing but fields in the header" "" "$(grep -vE '^[A-Z][a-z]+: +[^ ]' <<<"$header")"
    expect "$name readme: Short is at most 40 characters" yes \
        "$([ "$(sed -n 's/^Short: *//p' <<<"$header" | wc -m)" -le 41 ] && echo yes || echo no)"
    expect "$name readme: Version" "$version" "$(sed -n 's/^Version: *//p' <<<"$header")"
    expect "$name readme: Architecture" "$architecture" "$(sed -n 's/^Architecture: *//p' <<<"$header")"
    expect "$name readme: every placeholder filled" "" "$(grep -o '@[A-Z]*@' "$readme")"
    expect "$name readme: beside the archive, the same text" "" "$(cmp "$readme" "$dist/$name.readme" 2>&1)"
    uploader=$(sed -n 's/^Uploader: *//p' <<<"$header")
    expect "$name readme: Uploader is an address, or the sites' address (Name)" yes \
        "$([[ "$uploader" =~ ^[^[:space:]@()]+@[^[:space:]@()]+( \([^()]+\))?$ ]] && echo yes || echo "no: $uploader")"
    [ -z "${MIVORA_UPLOADER:-}" ] || expect "$name readme: Uploader" "$MIVORA_UPLOADER" "$uploader"
    [ -z "${MIVORA_AUTHOR:-}" ] || expect "$name readme: Author, as given" "$MIVORA_AUTHOR" \
        "$(sed -n 's/^Author: *//p' <<<"$header")"
    expect "$name readme: a copyright and licence section" 1 "$(grep -c '^Copyright and licence$' "$readme")"
    expect "$name readme: the MIT licence's text" 1 "$(grep -c 'Permission is hereby granted, free of charge' "$readme")"
    case $kind in
    ppc-amigaos) carried=newlib ;;
    ppc-morphos) carried="Lesser General Public License" ;;
    x86_64-aros) carried="AROS Public License" ;;
    *) carried="holds no executable" ;;
    esac
    expect "$name readme: names the licence of what the executable carries" yes \
        "$(sed -n '/^What the executables carry inside/,/^Version$/p' "$readme" | grep -q "$carried" && echo yes || echo no)"
    if [ "$kind" = ppc-morphos ]; then
        expect "$name readme: Requires" "ixemul.library 49" "$(sed -n 's/^Requires: *//p' <<<"$header")"
        expect "$name readme: says how it was verified" 1 "$(grep -c 'not yet been run on MorphOS' "$readme")"
    fi
done

# The releaser's words cannot make the header say more than they are: each refused in one line, before
# anything is made (the archives above stay as they are).
before=$(cd "$dist" && ls -l --time-style=+%s)
long_author=$(printf 'é%.0s' $(seq 3000))
for refused in "MIVORA_AUTHOR=Tom"$'\n'"Type: util/virus|control character" \
    "MIVORA_UPLOADER=a@example.org"$'\n'"Version: 9|control character" \
    "MIVORA_HOMEPAGE=https://example.org/"$'\t'"x|control character" \
    "MIVORA_UPLOADER=nobody|no uploader's address" \
    "MIVORA_AUTHOR=$long_author|longer than the 78 characters"; do
    setting=${refused%%|*}
    lines=$(cd "$root" && env MIVORA_RELEASE_TEST=1 MIVORA_UPLOADER=releases@example.org "$setting" \
        scripts/release.sh 2>&1 >/dev/null; echo "rc $?")
    expect "release.sh refuses ${setting:0:40}: one line and 1" "1 line, rc 1, says: ${refused#*|}" \
        "$(($(wc -l <<<"$lines") - 1)) line, $(tail -1 <<<"$lines"), says: $(grep -o "${refused#*|}" <<<"$lines" | head -1)"
done
expect "the refusals left the archives as they were" "$before" "$(cd "$dist" && ls -l --time-style=+%s)"
checks_summary
