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
# A test release (MIVORA_RELEASE_TEST=1) says so in its archives' names, which carry no version.
names=mivora${MIVORA_RELEASE_TEST:+-test}
CHECKS_NAME=release
# shellcheck source=scripts/checks.sh
. "$root/scripts/checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Every file packed is stamped with the time of the last commit, as release.sh stamps them.
stamp=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}

# The source of ixemul's start-up, which goes with the MorphOS program.
ixemul_source=${MIVORA_TOOLCHAINS:-$root/../shared/toolchains}/morphos-link/ixemul-startup
# archive, the site's folder, architecture, the program the test command built (or none): Aminet's
# (upload/) and the AROS Archives' (aros-archives/, under AROS's own name for its target, which Aminet's
# list of architectures has not).
entries=("os4|upload|ppc-amigaos|$build/amigaos4-ppc/Mivora")
# The MorphOS archive where the toolchain links, as the release script makes it.
[ -f "$build/morphos-ppc/Mivora" ] && entries+=("morphos|upload|ppc-morphos|$build/morphos-ppc/Mivora")
entries+=("aros-x86_64|aros-archives|x86_64-aros|$build/aros-x86_64/Mivora" "src|upload|generic|")
for site in upload aros-archives; do
    expected_site=$(for entry in "${entries[@]}"; do
        [[ "$entry" == *"|$site|"* ]] && printf '%s\n' "$names-${entry%%|*}".{lha,readme}
    done | sort)
    expect "dist/$site/ holds the files to upload there, and nothing else" "$expected_site" \
        "$(find "$dist/$site" -mindepth 1 -printf '%P\n' | sort)"
done
expect "dist/ holds the sites' folders, and the files as packed, built and logged" \
    "aros-archives build build.log configure.log stage upload" "$(cd "$dist" && echo *)"
# The author, as the project names it unless the releaser said otherwise.
author=${MIVORA_AUTHOR:-$(head -1 "$root/release/author.txt")}
for entry in "${entries[@]}"; do
    IFS='|' read -r kind site architecture program <<<"$entry"
    name=$names-$kind
    archive=$dist/$site/$name.lha
    # The sites' names: at most 30 characters with the suffix, the readme's (.readme) the longer, of
    # letters, digits, dots, underscores and hyphens, mainly lower case.
    expect "$name.readme: a name of at most 30 characters, in lower case" yes \
        "$([ $((${#name} + 7)) -le 30 ] && [[ "$name" =~ ^[a-z0-9._-]+$ ]] && echo yes || echo no)"
    if [ ! -f "$archive" ]; then
        expect "$name.lha exists" yes no
        continue
    fi
    expect "$name.lha tests whole" 0 "$(lhasa t "$archive" >/dev/null 2>&1; echo $?)"
    expected=$({
        printf '%s\n' Mivora/ Mivora/Mivora.readme Mivora/src/ Mivora/src/Mivora.cpp Mivora.info \
            Mivora/Mivora.readme.info
        [ -z "$program" ] || echo Mivora/Mivora
        # The start-up's whole folder, each folder in it named as the readers name one, with its /.
        [ "$kind" != morphos ] || (cd "$ixemul_source" &&
            find . \( -type d -printf 'Mivora/ixemul-startup/%P/\n' -o -printf 'Mivora/ixemul-startup/%P\n' \) |
            sed 's,^Mivora/ixemul-startup//$,Mivora/ixemul-startup/,')
    } | sort)
    listed=$(lhasa l "$archive" | awk '/^[-]+ /{n++; next} n == 1 { print $NF }' | sort)
    expect "$name.lha lists its files" "$expected" "$listed"
    mkdir -p "$work/$name"
    (cd "$work/$name" && lhasa xq "$archive")
    extracted=$(cd "$work/$name" && find . -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P\n' \) | sort)
    expect "$name.lha extracts its files" "$expected" "$extracted"
    expect "$name.lha: the files as packed" "" "$(diff -r "$dist/stage/$name" "$work/$name" 2>&1)"
    expect "$name.lha: the source" "" "$(cmp "$root/src/Mivora.cpp" "$work/$name/Mivora/src/Mivora.cpp" 2>&1)"
    # The icons, read back whole: a drawer that opens showing all files (the program has no icon), and
    # a project whose default tool is the text viewer; the same bytes in every archive. Their pictures,
    # decoded, are what the writer meant.
    expect "$name.lha: the drawer's icon" "drawer 48x17x2 - 0x2/1" \
        "$(python3 "$root/tests/release/read_icon.py" "$work/$name/Mivora.info")"
    expect "$name.lha: the readme's icon" "project 32x24x2 SYS:Utilities/MultiView -" \
        "$(python3 "$root/tests/release/read_icon.py" "$work/$name/Mivora/Mivora.readme.info")"
    expect "$name.lha: the icons' pictures, as the writer meant them" "$(python3 "$root/release/make_icons.py" --pictures)" \
        "$(python3 "$root/tests/release/read_icon.py" --pictures drawer "$work/$name/Mivora.info"
            python3 "$root/tests/release/read_icon.py" --pictures readme "$work/$name/Mivora/Mivora.readme.info")"
    if command -v file >/dev/null; then
        expect "$name.lha: file(1) knows the icons" "Amiga Workbench drawer icon|Amiga Workbench project icon" \
            "$(file -b "$work/$name/Mivora.info")|$(file -b "$work/$name/Mivora/Mivora.readme.info")"
    fi
    cp "$work/$name/Mivora.info" "$work/trailing.info" && printf 'x' >>"$work/trailing.info"
    expect "$name.lha: the reader refuses the drawer's icon with a byte after it" \
        "not an icon: 1 bytes after its last part" "$(python3 "$root/tests/release/read_icon.py" "$work/trailing.info")"
    first_icons=${first_icons:-$work/$name}
    expect "$name.lha: the icons, the same bytes as the first archive's" "" \
        "$(cmp "$first_icons/Mivora.info" "$work/$name/Mivora.info" 2>&1; cmp "$first_icons/Mivora/Mivora.readme.info" "$work/$name/Mivora/Mivora.readme.info" 2>&1)"
    expect "$name.lha: every file and drawer stamped with the last commit's time ($stamp)" "" \
        "$(cd "$work/$name" && find . -mindepth 1 -printf '%T@ %P\n' | grep -v "^$stamp\(\.0*\)\? ")"
    expect "$name.readme beside the archive: stamped with it too" "$stamp" "$(stat -c %Y "$dist/$site/$name.readme")"
    expect "$name.lha itself: stamped with it too" "$stamp" "$(stat -c %Y "$archive")"
    if [ -n "$program" ]; then
        expect "$name.lha: the program the platform's compiler built" "" \
            "$(cmp "$program" "$work/$name/Mivora/Mivora" 2>&1)"
    fi
    # Each entry's rights as the Amiga-family archivers store them (OS id A, the protection byte, where a
    # set r, w, e or d forbids it) and as a Unix mode: the program may be run, the rest read and written.
    expected_rights=$(while read -r path; do
        path=${path%/}
        if [ -d "$work/$name/$path" ]; then
            echo "$path/ A 0x00 40755"
        elif [ "$path" = Mivora/Mivora ]; then
            echo "$path A 0x00 100755"
        else
            echo "$path A 0x02 100644"
        fi
    done <<<"$expected" | sort)
    expect "$name.lha: every entry's protection and mode" "$expected_rights" \
        "$(python3 "$root/tests/release/lha_headers.py" "$archive" | sort)"
    if [ -n "$program" ]; then
        expect "$name.lha: the program extracted is executable" 755 "$(stat -c %a "$work/$name/Mivora/Mivora")"
    fi
    # The header: the lines before the first blank one, one field a line.
    readme=$work/$name/Mivora/Mivora.readme
    header=$(sed '/^$/q' "$readme" | sed '/^$/d')
    for field in Short Author Uploader Type Version Architecture; do
        expect "$name readme: one $field: line with a value" 1 \
            "$(grep -cE "^$field: +[^ ].*$" <<<"$header")"
    done
    # Requires: is for other archives of the site, memory and chipset, none of which the tool needs; the
    # system's own libraries are the Architecture's and the requirements' business.
    expect "$name readme: no Requires: line" 0 "$(grep -c '^Requires:' <<<"$header")"
    expect "$name readme: Author, the project's" "$author" "$(sed -n 's/^Author: *//p' <<<"$header")"
    expect "$name readme: nothing but fields in the header" "" "$(grep -vE '^[A-Z][a-z]+: +[^ ]' <<<"$header")"
    expect "$name readme: Short is at most 40 characters" yes \
        "$([ "$(sed -n 's/^Short: *//p' <<<"$header" | wc -m)" -le 41 ] && echo yes || echo no)"
    expect "$name readme: Version" "$version" "$(sed -n 's/^Version: *//p' <<<"$header")"
    expect "$name readme: Architecture" "$architecture" "$(sed -n 's/^Architecture: *//p' <<<"$header")"
    expect "$name readme: every placeholder filled" "" "$(grep -o '@[A-Z]*@' "$readme")"
    expect "$name readme: beside the archive, the same text" "" "$(cmp "$readme" "$dist/$site/$name.readme" 2>&1)"
    expect "$name readme: a History section" 1 "$(grep -c '^History$' "$readme")"
    expect "$name readme: the History names this version first" "$version" \
        "$(sed -n '/^History$/,$p' "$readme" | sed -n '4s/^\([0-9.]*\) .*/\1/p')"
    expect "$name readme: says where its file ran" 1 "$(grep -c '^Where it ran: ' "$readme")"
    expect "$name readme: a contact line" 1 "$(grep -cE '^Problems and questions: [^ ]' "$readme")"
    expect "$name readme: no run of more than two blank lines" "" \
        "$(awk '/^$/ { if (++n == 3) print NR } !/^$/ { n = 0 }' "$readme")"
    expect "$name readme: its lines within 78 characters" "" "$(awk 'length > 78 { print NR }' "$readme")"
    uploader=$(sed -n 's/^Uploader: *//p' <<<"$header")
    expect "$name readme: Uploader in the sites' form, address (Name)" yes \
        "$([[ "$uploader" =~ ^[^[:space:]@()]+@[^[:space:]@()]+\ \([^()]+\)$ ]] && echo yes || echo "no: $uploader")"
    [ -z "${MIVORA_UPLOADER:-}" ] || expect "$name readme: Uploader" "$MIVORA_UPLOADER" "$uploader"
    expect "$name readme: a copyright and licence section" 1 "$(grep -c '^Copyright and licence$' "$readme")"
    expect "$name readme: the MIT licence's text" 1 "$(grep -c 'Permission is hereby granted, free of charge' "$readme")"
    case $kind in
    os4) carried=newlib ;;
    morphos) carried="Library General Public License" ;;
    aros-x86_64) carried="AROS Public License" ;;
    *) carried="holds no executable" ;;
    esac
    expect "$name readme: names the licence of what the executable carries" yes \
        "$(sed -n '/^What the executables carry inside/,/^Version$/p' "$readme" | grep -q "$carried" && echo yes || echo no)"
    # A user's first screen: what it does, how it is installed, the template and its examples, before
    # the return code and the rest.
    if [ -n "$program" ]; then
        first=$(head -40 "$readme" | sed -n '/^Return code and messages$/q; p')
        expect "$name readme: its first screen installs, shows the template and three examples" "1 1 1 3" \
            "$(grep -c '^Installation$' <<<"$first") $(grep -c '^  Copy Mivora/Mivora C:$' <<<"$first") $(grep -c '^  Mivora X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S$' <<<"$first") $(grep -c '^  Mivora .*; ' <<<"$first")"
    fi
    case $site in
    upload) made_for="This archive is made for Aminet (util/cli)." ;;
    *) made_for="This archive is made for the AROS Archives." ;;
    esac
    expect "$name readme: says which site it is made for" 1 "$(grep -cxF "$made_for" "$readme")"
    case $kind in
    os4) system="AmigaOS 4" ;;
    morphos) system=MorphOS ;;
    *) system="" ;;
    esac
    [ -z "$system" ] || expect "$name readme: says plainly where its file ran" 1 \
        "$(grep -cxF "Where it ran: this very file has not yet been run on $system itself. It has" "$readme")"
    if [ "$kind" = morphos ]; then
        expect "$name readme: says Version finds no tag in the MorphOS program" 1 \
            "$(grep -cxF "The MorphOS program carries no version tag: Version Mivora finds none" "$readme")"
        expect "$name readme: says how the start-up's object is rebuilt" 1 \
            "$(sed -n '/^What the executables carry inside/,/^History$/p' "$readme" | grep -c '^    sh build.sh crt0i.o$')"
        expect "$name.lha: the source of ixemul's start-up beside the program, as the toolchain has it" "" \
            "$(diff -r "$ixemul_source" "$work/$name/Mivora/ixemul-startup" 2>&1)"
        # The readme's way of rebuilding the start-up, run in a copy of the folder as extracted: the
        # object the program was linked with, byte for byte.
        if command -v ppc-morphos-gcc >/dev/null; then
            cp -r "$work/$name/Mivora/ixemul-startup" "$work/rebuild"
            expect "$name.lha: sh build.sh in ixemul-startup/ makes the toolchain's crt0i.o" "" \
                "$(cd "$work/rebuild" && sh build.sh crt0i.o 2>&1 &&
                    cmp crt0i.o "$(ppc-morphos-gcc -print-file-name=crt0i.o)" 2>&1)"
        fi
    fi
    if [ "$kind" = aros-x86_64 ]; then
        expect "$name readme: says the program is for AROS on x86-64" 1 \
            "$(grep -c '^  AROS for x86-64 (built with its ABI v1 headers); not for AROS on i386$' "$readme")"
    fi
    # Only the source archive's readme tells how to build; the others point to it.
    if [ "$kind" = src ]; then
        expect "$name readme: how to build" 1 "$(grep -c '^Building from the source$' "$readme")"
    else
        expect "$name readme: building left to the source archive" "0 1" \
            "$(grep -c '^Building from the source$' "$readme") $(grep -c "the source archive, $names-src.lha" "$readme")"
    fi
done

# Inside AROS, as its user would see the AROS archive once extracted (by lhasa, which gives each file the
# mode its header holds): AROS's List shows the icons beside what they stand for, the program that may be
# run and the files that may not, AROS's Version reads the extracted program's tag, and AROS's own
# icon.library reads both icons (our reader there, tests/aros/icon_reader.cpp): each what the writer meant,
# its pictures among it.
aros_extracted=$work/$names-aros-x86_64
if [ -f "$build/aros-x86_64/aros-system" ] && [ -d "$aros_extracted/Mivora" ]; then
    # shellcheck source=scripts/xvfb.sh
    . "$root/scripts/xvfb.sh"
    # shellcheck source=scripts/aros-boot.sh
    . "$root/scripts/aros-boot.sh"
    CLEANUP_FILES+=("$work")
    trap 'stop_aros; stop_xvfbs' EXIT
    start_xvfb
    copy=$work/aros.system
    cp -a "$(cat "$build/aros-x86_64/aros-system")" "$copy"
    mkdir -p "$copy/t/x"
    cp -a "$aros_extracted/." "$copy/t/x/"
    cp "$build/aros-x86_64/IconReader" "$copy/t/IconReader"
    printf '%s\n' 'List SYS:t/x ALL FILES LFORMAT "%P%N %A" >SYS:t/list' \
        'Version SYS:t/x/Mivora/Mivora >SYS:t/version' \
        'SYS:t/IconReader drawer=SYS:t/x/Mivora readme=SYS:t/x/Mivora/Mivora.readme >SYS:t/icons' \
        'Echo done >SYS:t/done' >"$copy/S/Startup-Sequence"
    boot_aros "$copy" "$work/aros.log" || true
    expect "inside AROS: List shows the files extracted, the icons among them, with their protection" \
        "$(printf '%s\n' "SYS:t/x/Mivora.info ---rw-d" "SYS:t/x/Mivora/Mivora ---rwed" \
            "SYS:t/x/Mivora/Mivora.readme ---rw-d" "SYS:t/x/Mivora/Mivora.readme.info ---rw-d" \
            "SYS:t/x/Mivora/src/Mivora.cpp ---rw-d")" \
        "$(tr -d '\r' <"$copy/t/list" 2>/dev/null | sort || cat "$copy/t/problem")"
    expect "inside AROS: Version of the program extracted" "Mivora $version" \
        "$(tr -d '\r' <"$copy/t/version" 2>/dev/null || cat "$copy/t/problem")"
    icons=$(tr -d '\r' <"$copy/t/icons" 2>/dev/null || cat "$copy/t/problem")
    expect "inside AROS: icon.library reads the drawer's icon: a drawer, its window, all files shown" \
        "drawer: type=drawer tool=- gadget=48x17 depth=2 window=60,40,420,160 flags=0x2/1" "$(grep '^drawer:' <<<"$icons")"
    expect "inside AROS: icon.library reads the readme's icon: a project, for MultiView" \
        "readme: type=project tool=SYS:Utilities/MultiView gadget=32x24 depth=2" "$(grep '^readme:' <<<"$icons")"
    expect "inside AROS: icon.library's pictures of both, as the writer meant them" \
        "$(python3 "$root/release/make_icons.py" --pictures)" "$(grep -v ': ' <<<"$icons")"
fi

# The releaser's words cannot make the header say more than they are: each refused in one line, before
# anything is made (the archives above stay as they are).
before=$(cd "$dist" && ls -lR --time-style=+%s upload aros-archives)
long_author=$(printf 'é%.0s' $(seq 3000))
# 65 characters: one past what a header line holds after its 14-character label.
author_65=$(printf 'é%.0s' $(seq 65)) uploader_65="a@example.org ($(printf 'x%.0s' $(seq 49)))"
for refused in "MIVORA_AUTHOR=Tom"$'\n'"Type: util/virus|control character" \
    "MIVORA_UPLOADER=a@example.org"$'\n'"Version: 9|control character" \
    "MIVORA_HOMEPAGE=https://example.org/"$'\t'"x|control character" \
    "MIVORA_UPLOADER=nobody|no uploader's address" \
    "MIVORA_AUTHOR=$long_author|longer than the 78 characters" \
    "MIVORA_AUTHOR=$author_65|longer than the 78 characters" \
    "MIVORA_UPLOADER=$uploader_65|longer than the 78 characters" \
    "MIVORA_AUTHOR=@HISTORY@|names a part of the readme" \
    "MIVORA_HOMEPAGE=https://example.org/@INSTALLATION@|names a part of the readme"; do
    setting=${refused%%|*}
    lines=$(cd "$root" && env MIVORA_RELEASE_TEST=1 MIVORA_UPLOADER=releases@example.org "$setting" \
        scripts/release.sh 2>&1 >/dev/null; echo "rc $?")
    expect "release.sh refuses ${setting:0:40}: one line and 1" "1 line, rc 1, says: ${refused#*|}" \
        "$(($(wc -l <<<"$lines") - 1)) line, $(tail -1 <<<"$lines"), says: $(grep -o "${refused#*|}" <<<"$lines" | head -1)"
done
expect "the refusals left the archives as they were" "$before" "$(cd "$dist" && ls -lR --time-style=+%s upload aros-archives)"
checks_summary
