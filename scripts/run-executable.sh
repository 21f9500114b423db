#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a program file of the platform (an AmigaOS 4 executable, as ppc-amigaos-g++ makes it, or with
# MIVORA_BUILD=morphos a MorphOS one, as ppc-morphos-g++ makes it) on the hosted PowerPC machine, under
# qemu-ppc, with the same environment as the built-in programs (MIVORA_MACHINE, MIVORA_MACHINE_FILE,
# MIVORA_TRACE, MIVORA_EVENTS): builds the machine's loader where it is missing or stale, then passes the
# words, standard input and the return code through.
#   [MIVORA_BUILD=amigaos4|morphos] scripts/run-executable.sh EXECUTABLE [WORDS...]
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "usage: $0 EXECUTABLE [WORDS...]" >&2
    exit 20
fi
executable=$1
shift
build=${MIVORA_BUILD:-amigaos4}
case $build in
amigaos4 | morphos) ;;
*)
    echo "run-executable.sh: MIVORA_BUILD=$build: no such build (amigaos4, morphos)" >&2
    exit 20
    ;;
esac
# The executable as the caller named it, from wherever the caller is.
case $executable in
/*) ;;
*) executable=$PWD/$executable ;;
esac
project=$(cd "$(dirname "$0")/.." && pwd)
cd "$project"
scripts/deps.sh loader >&2
if [ ! -f build-ppc/CMakeCache.txt ]; then
    cmake -S . -B build-ppc --toolchain cmake/powerpc-linux-gnu.cmake -DMIVORA_PLATFORM_COMPILERS=OFF >/dev/null
fi
cmake --build build-ppc -j"$(nproc)" --target "mivora_${build}_loader" >/dev/null
cd "$OLDPWD"
exec qemu-ppc -L /usr/powerpc-linux-gnu "$project/build-ppc/$build/loader" "$executable" "$@"
