#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release archives, the way the platforms' users get software: LHA archives, each holding a
# drawer Mivora/ with a readme whose header the archive sites read. From a clean build with the
# platforms' own compilers, into a folder for each site the archives are made for: dist/upload/ for
# Aminet, dist/aros-archives/ for the AROS Archives (dist/ made anew each time; its build, the files as
# packed and the logs beside them). The names carry no version (an update is uploaded under the same name,
# replacing the one before; the version is the readme's), lower case, within the sites' 30 characters:
#   mivora-os4.lha          Mivora/Mivora (the AmigaOS 4 program), Mivora/Mivora.readme,
#                           Mivora/src/Mivora.cpp
#   mivora-morphos.lha      the same with the MorphOS program and the source of ixemul's start-up that
#                           it carries (Mivora/ixemul-startup/), where the MorphOS toolchain links
#   mivora-aros-x86_64.lha  the same with the AROS program (the AROS Archives')
#   mivora-src.lha          Mivora/Mivora.readme (with how to build it), Mivora/src/Mivora.cpp
# each with its readme beside it (mivora-os4.readme, ...).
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
names=mivora
if [ -n "${MIVORA_RELEASE_TEST:-}" ]; then
    names=mivora-test
elif [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
    echo "release: the tree has changes not committed; commit them, or make a test release with MIVORA_RELEASE_TEST=1" >&2
    exit 1
fi

# Who uploads (an address, which the archive sites require, alone or as `address (Name)`, the sites'
# own form) and who wrote it: the project's author (release/author.txt), unless MIVORA_AUTHOR says.
uploader=${MIVORA_UPLOADER:-$(git config user.email 2>/dev/null || true)}
author=${MIVORA_AUTHOR:-$(head -1 release/author.txt)}
# The releaser's words go into the readme's header as text, each on its line: none may hold a control
# character (a line feed would make a header line of its own), and each line stays within what the
# sites take.
for field in "Author|$author" "Uploader|$uploader" "MIVORA_HOMEPAGE|${MIVORA_HOMEPAGE:-}"; do
    if [[ "${field#*|}" == *[[:cntrl:]]* ]]; then
        echo "release: ${field%%|*} holds a control character (a line feed, a tab, ...), which a readme's header cannot" >&2
        exit 1
    fi
    # Nor the name of a placeholder of the readme's, which would become another part of it.
    if [[ "${field#*|}" =~ @[A-Z_]+@ ]]; then
        echo "release: ${field%%|*} holds ${BASH_REMATCH[0]}, which names a part of the readme: write it otherwise" >&2
        exit 1
    fi
done
if ! [[ "$uploader" =~ ^[^[:space:]@()]+@[^[:space:]@()]+( \([^()]+\))?$ ]]; then
    echo "release: no uploader's address${uploader:+ (\"$uploader\" is not one)}: give it in MIVORA_UPLOADER=someone@example.org (or \"someone@example.org (Name)\"), or as git config user.email" >&2
    exit 1
fi
# The sites' own form of the uploader, `address (Name)`: the releaser's name where none was given (git's
# user.name, where it is text that can stand in the parentheses), else the author's.
releaser=$(git config user.name 2>/dev/null || true)
[[ "$releaser" != *[[:cntrl:]\(\)]* && ! "$releaser" =~ @[A-Z_]+@ ]] || releaser=""
[[ "$uploader" == *" ("* ]] || uploader="$uploader (${releaser:-$author})"
# Each header line measured as the readme writes it: the template's line, its label padded, the value in it.
for field in "Author|@AUTHOR@|$author" "Uploader|@UPLOADER@|$uploader"; do
    IFS='|' read -r label placeholder value <<<"$field"
    line=$(grep -m1 "^$label:" release/Mivora.readme.in)
    line=${line/"$placeholder"/"$value"}
    if [ "$(printf '%s' "$line" | wc -m)" -gt 78 ]; then
        echo "release: the readme's header line \"${line:0:40}...\" is longer than the 78 characters the archive sites take" >&2
        exit 1
    fi
done
# Where problems are reported: the project's address for it, else the uploader's, written as the sites
# show an address (they take the @ out of it).
address=${uploader%% (*}
reporting="Problems and questions: ${MIVORA_HOMEPAGE:-write to ${address%@*} at ${address#*@}}"
# The source of ixemul's start-up, which the MorphOS program carries: it goes with it, as its licence
# (the LGPL) asks, or the MorphOS archive is not made.
toolchains=${MIVORA_TOOLCHAINS:-../shared/toolchains}
ixemul_source=$toolchains/morphos-link/ixemul-startup

rm -rf dist
# A release that does not finish (a failure, or a signal that ends it) leaves no site's folder behind:
# each is whole, or not there.
released=""
trap '[ -n "$released" ] || rm -rf dist/upload dist/aros-archives' EXIT
trap 'exit 143' TERM
trap 'exit 129' HUP
trap 'exit 130' INT
# What goes to each site, alone in its folder: Aminet's (AmigaOS 4, MorphOS, the source) and the AROS
# Archives' (AROS on x86-64, which Aminet's architectures do not name).
mkdir -p dist/upload dist/aros-archives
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
history=$(cat release/history.txt)
template=${template//@HISTORY@/"$history"}

# pack SITE NAME ARCHITECTURE CONTENTS REQUIREMENTS INSTALLATION THIRDPARTY WHERE-IT-RAN BUILDING
#      [PROGRAM [FOLDER...]]: into the site's folder (dist/SITE); FOLDER goes into the drawer beside the
#      program
pack() {
    local site=dist/$1 name=$2 architecture=$3 contents=$4 requirements=$5 installation=$6 thirdparty=$7
    local where=$8 building=$9 program=${10:-} folder
    local stage=dist/stage/$name readme=$template
    mkdir -p "$stage/Mivora/src"
    cp src/Mivora.cpp "$stage/Mivora/src/Mivora.cpp"
    [ -z "$program" ] || cp "$program" "$stage/Mivora/Mivora"
    for folder in "${@:11}"; do
        cp -r "$folder" "$stage/Mivora/"
    done
    # The drawer's icon beside it and the readme's, so that both show on the desktop.
    python3 release/make_icons.py "$stage/Mivora.info" "$stage/Mivora/Mivora.readme.info"
    readme=${readme//@WHERE_IT_RAN@/"$where"}
    readme=${readme//@BUILDING@/"$building"}
    readme=${readme//@ARCHITECTURE@/"$architecture"}
    readme=${readme//@CONTENTS@/"$contents"}
    readme=${readme//@REQUIREMENTS@/"$requirements"}
    readme=${readme//@INSTALLATION@/"$installation"}
    readme=${readme//@THIRDPARTY@/"$thirdparty"}
    printf '%s\n' "$readme" >"$stage/Mivora/Mivora.readme"
    # The readme beside the archive too, as the archive sites take them.
    cp "$stage/Mivora/Mivora.readme" "$site/$name.readme"
    # The rights each file is packed with, whoever's umask made the copies: the program may be run,
    # the rest read and written.
    find "$stage" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
    [ -z "$program" ] || chmod 755 "$stage/Mivora/Mivora"
    find "$stage" -exec touch -h -d "@$stamp" {} +
    (cd "$stage" && jlha cq "../../${site#dist/}/$name.lha" Mivora Mivora.info >/dev/null) ||
        { echo "release: jlha could not pack $site/$name.lha" >&2; exit 1; }
    # jlha's headers are of no system and carry no rights: the Amiga-family archivers' own, with each
    # file's protection, and its Unix mode for other systems' readers.
    python3 release/lha_protection.py "$site/$name.lha" "$stage" ||
        { echo "release: could not give $site/$name.lha its files' protection" >&2; exit 1; }
    touch -h -d "@$stamp" "$site/$name.readme" "$site/$name.lha"
    echo "$site/$name.lha"
}
building=$(cat release/building.txt)
# A binary archive's readme leaves building to the source archive's.
see_source="To build the program yourself: the source archive, $names-src.lha."

install_line="Copy the program to C:, from a shell:

  Copy Mivora/Mivora C:"
model_run() { # SYSTEM
    printf '%s' "Where it ran: this very file has not yet been run on $1 itself. It has
been run on this project's own model of $1, on Linux, where it does
what the project's own build of the same source does, on every case of the
project's tables."
}

pack upload "$names-os4" "ppc-amigaos" \
    "  Mivora/Mivora           the program, for AmigaOS 4
  Mivora/Mivora.readme    this text
  Mivora/src/Mivora.cpp   the program's source

This archive is made for Aminet (util/cli)." \
    "  AmigaOS 4 with newlib.library 52, dos.library 50 and utility.library 50
  or later, which the program's start-up asks for (Version
  LIBS:newlib.library shows which one you have)
  intuition.library and workbench.library, version 39 or later
  input.device" \
    "$install_line" \
    "  newlib's start-up (crtbegin.o) and the stubs that call newlib.library,
  from the AmigaOS 4 SDK's newlib: under newlib's licences (BSD-style;
  their texts are in the newlib distribution, COPYING.NEWLIB)." \
    "$(model_run "AmigaOS 4")" \
    "$see_source" \
    dist/build/amigaos4-ppc/Mivora

if [ ! -f dist/build/morphos-ppc/Mivora ]; then
    echo "release: the MorphOS toolchain does not link here: no MorphOS archive" >&2
elif [ ! -f "$ixemul_source/crt0.c" ] || [ ! -f "$ixemul_source/COPYING.LIB" ]; then
    echo "release: no source of ixemul's start-up ($ixemul_source), which must go with the MorphOS program: no MorphOS archive" >&2
else
    pack upload "$names-morphos" "ppc-morphos" \
        "  Mivora/Mivora           the program, for MorphOS
  Mivora/Mivora.readme    this text
  Mivora/src/Mivora.cpp   the program's source
  Mivora/ixemul-startup/  the source of ixemul's start-up, which the
                          program carries, its licence and how it is built

This archive is made for Aminet (util/cli)." \
        "  MorphOS (its ixemul.library, 49 or later, the C library the program
  is built with, is part of the system)
  intuition.library and workbench.library, version 36 or later
  input.device" \
        "$install_line

The MorphOS program carries no version tag: Version Mivora finds none
there. This readme's Version line is its version." \
        "  ixemul's MorphOS start-up (crt0) from ixemul 49.26, under the GNU
  Library General Public License, version 2: its source and the licence's
  text are in ixemul-startup/, with build.sh, which makes the object from
  that folder alone. To rebuild it, in Mivora/ixemul-startup/:

    sh build.sh crt0i.o

  with the MorphOS compiler, ppc-morphos-gcc (another is named by CC=),
  and python3 on the path; the object is the same, byte for byte, as the
  one the program was linked with. Also carried: ixemul's system-call
  glue, Printf (libabox) and a minimal C++ run time, in the public
  domain." \
        "$(model_run MorphOS)" \
        "$see_source" \
        dist/build/morphos-ppc/Mivora "$ixemul_source"
fi

# Aminet's architectures name no AROS on x86-64: this one goes to the AROS Archives, under AROS's own
# name for its target.
pack aros-archives "$names-aros-x86_64" "x86_64-aros" \
    "  Mivora/Mivora           the program, for AROS on x86-64
  Mivora/Mivora.readme    this text
  Mivora/src/Mivora.cpp   the program's source

This archive is made for the AROS Archives." \
    "  AROS for x86-64 (built with its ABI v1 headers); not for AROS on i386
  or other CPUs
  intuition.library and workbench.library, version 36 or later
  input.device" \
    "$install_line" \
    "  AROS's program start-up and automatic library opening, from AROS's
  development files: under the AROS Public License, version 1.1 (its text
  is in AROS's sources, LICENSE, and at https://aros.org/license.html)." \
    "Where it ran: this very file has been run on AROS for x86-64 hosted on
Linux, through a table of cases that reads back what Intuition saw. It has
not been run on AROS booted natively on a PC." \
    "$see_source" \
    dist/build/aros-x86_64/Mivora

pack upload "$names-src" "generic" \
    "  Mivora/Mivora.readme    this text, with how to build the program for
                          each platform
  Mivora/src/Mivora.cpp   the program's source

This archive is made for Aminet (util/cli)." \
    "  To build it: the platform's SDK with its C++ compiler (below).
  To run it: on AmigaOS 4, intuition.library and workbench.library
  version 39; on MorphOS, ixemul.library 49 or later and intuition.library
  and workbench.library version 36; on AROS for x86-64,
  intuition.library and workbench.library version 36; and input.device." \
    "Build the program (below), then copy it to C:, from a shell:

  Copy Mivora C:" \
    "  (This archive holds no executable. Each platform's build adds its C
  library's start-up: see the other archives.)" \
    "Where it ran: this archive holds no executable; each binary archive's
readme says where its file has been run." \
    "$building"
# dist/stage keeps the files as packed, for the archives' check.
released=yes
