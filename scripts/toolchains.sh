#!/usr/bin/env bash
# Installs the platforms' cross compilers (and AROS) from the toolchains folder beside the project, when
# there is one, and prints where they are, one NAME=PATH a line (PPC_AMIGAOS_BIN, PPC_MORPHOS_BIN,
# AROS_BIN, AROS_SYSTEM). MIVORA_TOOLCHAINS names another folder. Without one, says so in one line and
# prints nothing else: the checks that need a compiler then say that they are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${MIVORA_TOOLCHAINS:-../shared/toolchains}
if [ ! -f "$folder/install.sh" ]; then
    echo "toolchains: no $folder/install.sh; the platforms' compilers are used where they are already installed" >&2
    exit 0
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
if ! output=$($sudo bash "$folder/install.sh" 2>&1); then
    echo "toolchains: $folder/install.sh failed: $(tail -1 <<<"$output")" >&2
    exit 0
fi
grep -E '^[A-Z_]+=/' <<<"$output" || true
