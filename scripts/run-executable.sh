#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a program file of the platform (an AmigaOS 4 executable, as ppc-amigaos-g++ makes it, or a MorphOS
# one, as ppc-morphos-g++ makes it: the file says which) on the hosted PowerPC machine, under
# qemu-ppc, with the same environment as the built-in programs (MIVORA_MACHINE, MIVORA_MACHINE_FILE,
# MIVORA_TRACE, MIVORA_EVENTS): builds the machine's loader where it is missing or stale, then passes the
# words, standard input and the return code through.
#   scripts/run-executable.sh EXECUTABLE [WORDS...]
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "usage: $0 EXECUTABLE [WORDS...]" >&2
    exit 20
fi
executable=$1
shift
# The file says which platform's it is: an AmigaOS 4 program is an ELF executable (type 2, ET_EXEC), a
# MorphOS one a relocatable object (type 1, ET_REL) that marks itself with the __abox__ symbol.
# MIVORA_BUILD, when given, says it instead (the loader then refuses a file of the other kind).
if [ ! -f "$executable" ] || [ ! -r "$executable" ]; then
    echo "run-executable.sh: $executable: no such file, or not readable" >&2
    exit 20
fi
build=${MIVORA_BUILD:-}
if [ -z "$build" ]; then
    magic=$(head -c 4 -- "$executable" | od -An -tx1 | tr -d ' \n')
    type=$(head -c 18 -- "$executable" | tail -c 2 | od -An -tx1 | tr -d ' \n')
    if [ "$magic" != 7f454c46 ]; then
        echo "run-executable.sh: $executable is not an ELF file: neither an AmigaOS 4 nor a MorphOS program" >&2
        exit 20
    fi
    if [ "$(head -c 6 -- "$executable" | tail -c 2 | od -An -tx1 | tr -d ' \n')" != 0102 ]; then
        echo "run-executable.sh: $executable is not a 32-bit big-endian ELF file, as the PowerPC platforms' programs are" >&2
        exit 20
    fi
    case $type in
    0002) build=amigaos4 ;;
    0001)
        if grep -q -a -F __abox__ -- "$executable"; then
            build=morphos
        else
            echo "run-executable.sh: $executable is an ELF object without __abox__: not a MorphOS program" >&2
            exit 20
        fi
        ;;
    *)
        echo "run-executable.sh: $executable is of ELF type $type, neither an executable (AmigaOS 4) nor an object (MorphOS)" >&2
        exit 20
        ;;
    esac
fi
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
# Configured as the README configures it, so that the folder is the same whichever made it first.
if [ ! -f build-ppc/CMakeCache.txt ]; then
    cmake -S . -B build-ppc --toolchain cmake/powerpc-linux-gnu.cmake >/dev/null
fi
cmake --build build-ppc -j"$(nproc)" --target "mivora_${build}_loader" >/dev/null
cd "$OLDPWD"
# Contained: the program's code may make the host's system calls itself (scripts/contain.sh).
exec "$project/scripts/contain.sh" qemu-ppc -L /usr/powerpc-linux-gnu "$project/build-ppc/$build/loader" "$executable" "$@"
