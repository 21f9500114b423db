# SPDX-License-Identifier: MIT
# The platform's kind of CPU: 32-bit big-endian PowerPC, with Debian's cross compiler; the test
# binaries run under qemu-ppc with the target's libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)

set(MIVORA_PPC_SYSROOT /usr/powerpc-linux-gnu)
find_program(MIVORA_PPC_CC NAMES powerpc-linux-gnu-gcc-12 powerpc-linux-gnu-gcc REQUIRED)
find_program(MIVORA_PPC_CXX NAMES powerpc-linux-gnu-g++-12 powerpc-linux-gnu-g++ REQUIRED)
find_program(MIVORA_QEMU_PPC NAMES qemu-ppc qemu-ppc-static REQUIRED)
set(CMAKE_C_COMPILER ${MIVORA_PPC_CC})
set(CMAKE_CXX_COMPILER ${MIVORA_PPC_CXX})

set(CMAKE_FIND_ROOT_PATH ${MIVORA_PPC_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${MIVORA_QEMU_PPC} -L ${MIVORA_PPC_SYSROOT})
