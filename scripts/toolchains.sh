#!/usr/bin/env bash
# Installs the platforms' cross compilers (and AROS) from the toolchains folder beside the project, when
# there is one, and prints where they are, one NAME=PATH a line (PPC_AMIGAOS_BIN, PPC_MORPHOS_BIN,
# AROS_BIN, AROS_SYSTEM). MIVORA_TOOLCHAINS names another folder. Without one, says so in one line: the
# compilers already installed are used, and the checks that need a missing one say that they are left out.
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
[ -z "$lines" ] || echo "$lines"
# point_built_place PLACE TARGET: a toolchain that looks for its parts where it was built finds them where
# it is installed: PLACE becomes a link to TARGET, unless something else is there already.
point_built_place() {
    local place=$1 target=$2
    if [ -L "$place" ] || [ ! -e "$place" ]; then
        ln -sfn "$target" "$place"
    else
        echo "toolchains: $place is not the installed toolchain; the compilers are given their places otherwise" >&2
    fi
}

# The AmigaOS 4 compiler looks for its SDK under the prefix it was built with (its `base_sdk` spec).
amigaos_bin=$(sed -n 's/^PPC_AMIGAOS_BIN=//p' <<<"$lines")
compiler=${amigaos_bin:+$amigaos_bin/ppc-amigaos-g++}
compiler=${compiler:-$(command -v ppc-amigaos-g++ || echo /opt/ppc-amigaos/bin/ppc-amigaos-g++)}
if [ -x "$compiler" ]; then
    root=$(cd "$(dirname "$compiler")/.." && pwd)
    sdk=$("$compiler" -dumpspecs | sed -n '/^\*base_sdk:/{n;p;}')
    built_at=${sdk%/ppc-amigaos/SDK/}
    if [ -n "$sdk" ] && [ "$built_at" != "$sdk" ] && [ "$built_at" != "$root" ] && [ ! -d "$sdk" ] &&
        [ -d "$root/ppc-amigaos/SDK" ]; then
        point_built_place "$built_at" "$root"
    fi
fi

# AROS's linker wrapper runs its binutils from where the toolchain was built.
aros_bin=$(sed -n 's/^AROS_BIN=//p' <<<"$lines")
if [ -z "$aros_bin" ]; then
    compiler=$(command -v x86_64-aros-g++ || echo /opt/aros/toolchain/x86_64-aros-g++)
    [ -x "$compiler" ] && aros_bin=$(dirname "$compiler")
fi
if [ -n "$aros_bin" ] && [ -x "$aros_bin/x86_64-aros-ld" ] && [ ! -e /tmp/aros-v-toolchain/x86_64-aros-ld ]; then
    point_built_place /tmp/aros-v-toolchain "$aros_bin"
fi
