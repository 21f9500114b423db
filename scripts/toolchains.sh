#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the platforms' cross compilers (and AROS) from the toolchains folder beside the project, when
# there is one, and prints where they are, one NAME=PATH a line (PPC_AMIGAOS_BIN, PPC_MORPHOS_BIN,
# AROS_BIN, AROS_SYSTEM). MIVORA_TOOLCHAINS names another folder. Without one, says so in one line and
# prints those of the usual places (scripts/toolchain-places.txt, or the file MIVORA_TOOLCHAIN_PLACES
# names) that are there; the checks that need a
# missing one say that they are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${MIVORA_TOOLCHAINS:-../shared/toolchains}
lines=""
if [ ! -f "$folder/install.sh" ]; then
    echo "toolchains: no $folder/install.sh; the platforms' compilers are used where they are already installed" >&2
else
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    if output=$($sudo bash "$folder/install.sh" 2>&1); then
        lines=$(grep -E '^[A-Z_]+=/' <<<"$output" || true)
    else
        echo "toolchains: $folder/install.sh failed: $(tail -1 <<<"$output")" >&2
    fi
fi
# Without the installer, or where it printed nothing, the usual places that hold a toolchain.
if [ -z "$lines" ]; then
    while IFS='=' read -r name path; do
        case $name in
        '#'* | '') continue ;;
        esac
        [ ! -d "$path" ] || lines+="$name=$path"$'\n'
    done <"${MIVORA_TOOLCHAIN_PLACES:-scripts/toolchain-places.txt}"
    lines=${lines%$'\n'}
fi
[ -z "$lines" ] || echo "$lines"
# No link is made anywhere for a toolchain that looks for its parts where it was built (the shared
# toolchains are rewritten to where they are installed): a place in a folder others can write to could be
# someone else's. The build gives such a compiler its own SDK (cmake/platform_compilers.cmake), and a
# toolchain that still cannot find its parts is reported in one line and its build left out.
