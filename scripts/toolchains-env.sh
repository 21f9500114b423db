# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced (`. scripts/toolchains-env.sh`, from anywhere): installs the platforms' compilers where they are
# missing (scripts/toolchains.sh) and puts them on PATH after the user's own, so that compilers of the
# user's come first; sets AROS_SYSTEM.
while IFS='=' read -r name path; do
    case $name in
    PPC_AMIGAOS_BIN | PPC_MORPHOS_BIN | AROS_BIN) case :$PATH: in *:"$path":*) ;; *) PATH=$PATH:$path ;; esac ;;
    AROS_SYSTEM) export AROS_SYSTEM=$path ;;
    esac
done < <(bash "$(dirname "${BASH_SOURCE[0]}")/toolchains.sh")
export PATH
