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
# AROS's linker wrapper runs its binutils from where the toolchain was built: that place is pointed at
# the installed toolchain, unless something else is there already.
aros_bin=$(sed -n 's/^AROS_BIN=//p' <<<"$lines")
if [ -z "$aros_bin" ]; then
    compiler=$(command -v x86_64-aros-g++ || echo /opt/aros/toolchain/x86_64-aros-g++)
    [ -x "$compiler" ] && aros_bin=$(dirname "$compiler")
fi
built_at=/tmp/aros-v-toolchain
if [ -n "$aros_bin" ] && [ -x "$aros_bin/x86_64-aros-ld" ] && [ ! -e "$built_at/x86_64-aros-ld" ]; then
    if [ -L "$built_at" ] || [ ! -e "$built_at" ]; then
        ln -sfn "$aros_bin" "$built_at"
    else
        echo "toolchains: $built_at is not AROS's toolchain: x86_64-aros-g++ cannot link" >&2
    fi
fi
