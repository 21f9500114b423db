#!/usr/bin/env bash
# Runs a program file of the platform (an AmigaOS 4 executable, as ppc-amigaos-g++ makes it) on the
# hosted PowerPC machine, under qemu-ppc, with the same environment as the built-in programs
# (MIVORA_MACHINE, MIVORA_MACHINE_FILE, MIVORA_TRACE, MIVORA_EVENTS): builds the machine's loader where it
# is missing or stale, then passes the words, standard input and the return code through.
#   scripts/run-executable.sh EXECUTABLE [WORDS...]
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "usage: $0 EXECUTABLE [WORDS...]" >&2
    exit 20
fi
executable=$1
shift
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
cmake --build build-ppc -j"$(nproc)" --target mivora_amigaos4_loader >/dev/null
cd "$OLDPWD"
exec qemu-ppc -L /usr/powerpc-linux-gnu "$project/build-ppc/amigaos4/loader" "$executable" "$@"
