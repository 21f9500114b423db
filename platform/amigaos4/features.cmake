# SPDX-License-Identifier: MIT
# What the AmigaOS 4 bindings set has, as the shared headers, the build and the tests ask for it; every
# feature in cmake/features.cmake must be said here.
set(FEATURE_PLATFORM_DEFINE __amigaos4__)    # the macro the platform's compiler defines for it
# The operating system's macros its compiler predefines (`-dM -E`), less the CPU's, which describe the
# host's CPU in the native build; tests/platforms/check-predefines.sh holds them against the compiler.
set(FEATURE_PREDEFINES
    __amigaos4__ __amigaos4 amigaos4 __AMIGAOS4__ __AMIGAOS4 AMIGAOS4
    __amigaos__ __amigaos amigaos __AMIGAOS__ __AMIGAOS AMIGAOS
    __amiga__ __amiga amiga __AMIGA__ __AMIGA _AMIGA AMIGA
    __NEWLIB__ __NEWLIB NEWLIB)
set(FEATURE_PLATFORM_COMPILER ppc-amigaos-g++)
set(FEATURE_PLATFORM_NAME "AmigaOS 4")           # as the start-up's trace line names it
set(FEATURE_CALLS interfaces)                # calls through interfaces (IExec->...), or through bases
set(FEATURE_C_LIBRARY newlib)               # the C library a program is linked with by default
set(FEATURE_ADD_EVENT 1)                     # <devices/input.h> has IND_ADDEVENT
set(FEATURE_CLICK_COMMAND 24)                # the command a click is written with: IND_ADDEVENT
set(FEATURE_ICON_SELECTION 1)                # UNSELECT clears Workbench's icon selection
set(FEATURE_VERSION_TAG 1)                   # the program carries its $VER: tag
set(FEATURE_FIXED_WIDTH_TYPES 1)             # <exec/types.h> spells int32, uint32 and their kin
set(FEATURE_ADDRESS_INTEGER 0)               # <exec/types.h> has IPTR and SIPTR
set(FEATURE_LIBRARY_VERSION 39)              # the version the tool opens intuition.library with
set(FEATURE_STARTUP_OPENS_LIBRARIES 1)       # the C library's start-up opens intuition and workbench
