#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release archives, the way the platforms' users get software: LHA archives, each holding a
# drawer Mivora/ with a readme whose header the archive sites read. From a clean build with the
# platforms' own compilers, into dist/ (made anew each time):
#   Mivora-VERSION-ppc-amigaos.lha   Mivora/Mivora (the AmigaOS 4 program), Mivora/Mivora.readme,
#                                    Mivora/src/Mivora.cpp
#   Mivora-VERSION-ppc-morphos.lha   the same with the MorphOS program, where the MorphOS toolchain links
#   Mivora-VERSION-x86_64-aros.lha   the same with the AROS program
#   Mivora-VERSION-src.lha           Mivora/Mivora.readme, Mivora/src/Mivora.cpp
# Exits with 3 when a platform's compiler is missing, with 1 on any other failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh release
# The platforms' own compilers: the user's on PATH first, then the project's toolchains.
. scripts/toolchains-env.sh

# shellcheck disable=SC2016 # a literal $VER, in the program's tag
version=$(sed -n 's/.*\$VER: Mivora \([0-9][0-9.]*\) .*/\1/p' src/Mivora.cpp | head -1)
[ -n "$version" ] || { echo "release: no version tag in src/Mivora.cpp" >&2; exit 1; }
# A release is made of what is committed; a tree with changes makes only a test release (MIVORA_RELEASE_TEST=1),
# whose archives' names say so.
names=$version
if [ -n "${MIVORA_RELEASE_TEST:-}" ]; then
    names=$version-test
elif [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
    echo "release: the tree has changes not committed; commit them, or make a test release with MIVORA_RELEASE_TEST=1" >&2
    exit 1
fi

# Who uploads (an address, which the archive sites require, alone or as `address (Name)`, the sites'
# own form) and who wrote it (a name).
uploader=${MIVORA_UPLOADER:-$(git config user.email 2>/dev/null || true)}
author=${MIVORA_AUTHOR:-$(git config user.name 2>/dev/null || true)}
author=${author:-the Mivora developers}
# The releaser's words go into the readme's header as text, each on its line: none may hold a control
# character (a line feed would make a header line of its own), and each line stays within what the
# sites take.
for field in "Author|$author" "Uploader|$uploader" "MIVORA_HOMEPAGE|${MIVORA_HOMEPAGE:-}"; do
    if [[ "${field#*|}" == *[[:cntrl:]]* ]]; then
        echo "release: ${field%%|*} holds a control character (a line feed, a tab, ...), which a readme's header cannot" >&2
        exit 1
    fi
done
if ! [[ "$uploader" =~ ^[^[:space:]@()]+@[^[:space:]@()]+( \([^()]+\))?$ ]]; then
    echo "release: no uploader's address${uploader:+ (\"$uploader\" is not one)}: give it in MIVORA_UPLOADER=someone@example.org (or \"someone@example.org (Name)\"), or as git config user.email" >&2
    exit 1
fi
for field in "Author: $author" "Uploader: $uploader"; do
    if [ "$(printf '%s' "$field" | wc -m)" -gt 78 ]; then
        echo "release: the readme's header line \"${field:0:40}...\" is longer than the 78 characters the archive sites take" >&2
        exit 1
    fi
done
# Where problems are reported, when the project has an address for it.
reporting=""
[ -z "${MIVORA_HOMEPAGE:-}" ] || reporting="Problems and questions: $MIVORA_HOMEPAGE"

rm -rf dist
mkdir -p dist
cmake -S . -B dist/build -DMIVORA_TESTS=OFF -DMIVORA_WERROR=ON >dist/configure.log 2>&1 ||
    { cat dist/configure.log >&2; exit 1; }
cmake --build dist/build --target mivora_amigaos4_ppc mivora_morphos_ppc mivora_aros >dist/build.log 2>&1 || true
for program in amigaos4-ppc/Mivora aros-x86_64/Mivora; do
    if [ ! -f "dist/build/$program" ]; then
        grep -h -E "platform compiler|aros:|error" dist/configure.log dist/build.log >&2 || true
        echo "release: dist/build/$program was not built (the platform's compiler is missing or failed)" >&2
        exit 3
    fi
done

# Every file of the archives carries the time of the source's last change, so that the same source makes
# the same archives.
stamp=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
template=$(cat release/Mivora.readme.in)
# Each value put in as the text it is (quoted: bash 5.2 would read an & in it as the matched text).
template=${template//@AUTHOR@/"$author"}
template=${template//@UPLOADER@/"$uploader"}
template=${template//@REPORTING@/"$reporting"}

# pack NAME ARCHITECTURE REQUIRES CONTENTS REQUIREMENTS INSTALLATION THIRDPARTY [PROGRAM]
pack() {
    local name=$1 stage=dist/stage/$1 readme=$template
    mkdir -p "$stage/Mivora/src"
    cp src/Mivora.cpp "$stage/Mivora/src/Mivora.cpp"
    if [ -n "${8:-}" ]; then
        cp "$8" "$stage/Mivora/Mivora"
        chmod 755 "$stage/Mivora/Mivora"
    fi
    readme=${readme//@ARCHITECTURE@/"$2"}
    readme=${readme//@REQUIRES@/"$3"}
    readme=${readme//@CONTENTS@/"$4"}
    readme=${readme//@REQUIREMENTS@/"$5"}
    readme=${readme//@INSTALLATION@/"$6"}
    readme=${readme//@THIRDPARTY@/"$7"}
    printf '%s\n' "$readme" >"$stage/Mivora/Mivora.readme"
    # The readme beside the archive too, as the archive sites take them.
    cp "$stage/Mivora/Mivora.readme" "dist/$name.readme"
    find "$stage" -exec touch -h -d "@$stamp" {} +
    (cd "$stage" && jlha cq "../../$name.lha" Mivora >/dev/null) ||
        { echo "release: jlha could not pack dist/$name.lha" >&2; exit 1; }
    touch -h -d "@$stamp" "dist/$name.readme"
    echo "dist/$name.lha"
}

pack "Mivora-$names-ppc-amigaos" "ppc-amigaos >= 4.0.0" \
    "AmigaOS 4.0, intuition.library 39, workbench.library 39" \
    "  Mivora/Mivora           the program, for AmigaOS 4
  Mivora/Mivora.readme    this text
  Mivora/src/Mivora.cpp   the program's source" \
    "  AmigaOS 4.0 or later
  intuition.library and workbench.library, version 39 or later
  newlib.library, the system's C library
  input.device" \
    "Copy the program to C:, from a shell:

  Copy Mivora/Mivora C:" \
    "  newlib's start-up (crtbegin.o) and the stubs that call newlib.library,
  from the AmigaOS 4 SDK's newlib: under newlib's licences (BSD-style;
  their texts are in the newlib distribution, COPYING.NEWLIB)." \
    dist/build/amigaos4-ppc/Mivora

if [ -f dist/build/morphos-ppc/Mivora ]; then
    pack "Mivora-$names-ppc-morphos" "ppc-morphos" "ixemul.library 49" \
        "  Mivora/Mivora           the program, for MorphOS
  Mivora/Mivora.readme    this text
  Mivora/src/Mivora.cpp   the program's source" \
        "  MorphOS
  ixemul.library 49 or later, the C library the program is built with
  intuition.library and workbench.library, version 36 or later
  input.device" \
        "Copy the program to C:, from a shell:

  Copy Mivora/Mivora C:" \
        "  ixemul's MorphOS start-up (crt0) from ixemul 49.26, under the GNU
  Lesser General Public License, version 2 (its text is in ixemul's
  sources, and at https://www.gnu.org/licenses/old-licenses/lgpl-2.0.html);
  ixemul's system-call glue, Printf (libabox) and a minimal C++ run time,
  in the public domain." \
        dist/build/morphos-ppc/Mivora
else
    echo "release: the MorphOS toolchain does not link here: no MorphOS archive" >&2
fi

pack "Mivora-$names-x86_64-aros" "x86_64-aros" \
    "AROS x86-64, intuition.library 36, workbench.library 36" \
    "  Mivora/Mivora           the program, for AROS on x86-64
  Mivora/Mivora.readme    this text
  Mivora/src/Mivora.cpp   the program's source" \
    "  AROS for x86-64
  intuition.library and workbench.library, version 36 or later
  input.device" \
    "Copy the program to C:, from a shell:

  Copy Mivora/Mivora C:" \
    "  AROS's program start-up and automatic library opening, from AROS's
  development files: under the AROS Public License, version 1.1 (its text
  is in AROS's sources, LICENSE, and at https://aros.org/license.html)." \
    dist/build/aros-x86_64/Mivora

pack "Mivora-$names-src" "generic" \
    "a C++ compiler and SDK for AmigaOS 4, MorphOS or AROS" \
    "  Mivora/Mivora.readme    this text, with how to build the program for
                          each platform, MorphOS among them
  Mivora/src/Mivora.cpp   the program's source" \
    "  To build it: one of the compilers below, with its platform's SDK.
  To run it: on AmigaOS 4.0 or later, intuition.library and
  workbench.library version 39; on MorphOS, ixemul.library 49 or later
  and intuition.library and workbench.library version 36; on AROS for
  x86-64, intuition.library and workbench.library version 36; and
  input.device." \
    "Build the program (below), then copy it to C:, from a shell:

  Copy Mivora C:" \
    "  (This archive holds no executable. Each platform's build adds its C
  library's start-up: see the other archives.)"
# dist/stage keeps the files as packed, for the archives' check.
