# SPDX-License-Identifier: MIT
# What the MorphOS bindings set has, as the shared headers, the build and the tests ask for it; every
# feature in cmake/features.cmake must be said here.
set(FEATURE_PLATFORM_DEFINE __MORPHOS__)     # the macro the platform's compiler defines for it
# The operating system's macros its compiler predefines (`-dM -E`), less the CPU's, which describe the
# host's CPU in the native build; tests/platforms/check-predefines.sh holds them against the compiler.
set(FEATURE_PREDEFINES
    __MORPHOS__ __morphos__
    __amigaos__ __amigaos amigaos
    __AMIGA__ __AMIGA _AMIGA AMIGA
    __ixemul__ __ixemul ixemul)
set(FEATURE_PLATFORM_COMPILER ppc-morphos-g++)
set(FEATURE_PLATFORM_NAME "MorphOS")           # as the start-up's trace line names it
set(FEATURE_CALLS bases)                     # calls through library bases (SysBase, DOSBase, ...)
set(FEATURE_C_LIBRARY ixemul)               # which refuses native calls unless the program says it mixes them
set(FEATURE_ADD_EVENT 0)                     # <devices/input.h> has no IND_ADDEVENT
set(FEATURE_CLICK_COMMAND 11)                # the command a click is written with: IND_WRITEEVENT
set(FEATURE_ICON_SELECTION 0)                # UNSELECT is taken and does nothing
set(FEATURE_VERSION_TAG 0)                   # no $VER: tag
set(FEATURE_FIXED_WIDTH_TYPES 0)             # no int32 and kin
set(FEATURE_ADDRESS_INTEGER 1)               # IPTR and SIPTR
set(FEATURE_LIBRARY_VERSION 36)
set(FEATURE_STARTUP_OPENS_LIBRARIES 0)       # the start-up opens nothing beyond exec and dos
