/* SPDX-License-Identifier: MIT */
/* The loader of MorphOS program files: runs a relocatable file that ppc-morphos-g++ linked (ixemul's
 * start-up first in its code) on the hosted machine, as MorphOS's loader and ixemul.library run it. It
 * lives on the 32-bit big-endian PowerPC machine, whose code the program's is. The program finds SysBase
 * at address 4 and an EmulHandle in r2, and makes every library call through its EmulCallDirectOS with
 * the 68k registers in the handle: the loader takes the base and the vector offset to the same bindings
 * the built-in program calls (the table of calls, machine/calls.def). Its C library is ixemul.library, whose
 * base array leads to the machine's model of what the start-up and the program use. A vector the machine does
 * not serve stops the run with one line and return code 20.
 *
 *   loader EXECUTABLE WORDS...   (the environment as for the built-in program) */
#include <proto/dos.h>
#include <proto/exec.h>
#include <proto/intuition.h>

#include "libraries/exec.h"
#include "loader/program_file.h"
#include "machine/call_table.h"
#include "machine/memory.h"
#include "machine/report.h"

#include <stdio.h>
#include <string.h>
#include <type_traits>
#include <vector>

#if UINTPTR_MAX != 0xFFFFFFFFu || !defined(__powerpc__) || !defined(__BIG_ENDIAN__)
#error "the loader runs the platform's PowerPC code: it is built for 32-bit big-endian PowerPC alone"
#endif

extern "C" int ixemul_puts(const char *text);

namespace
{

hosted::ProgramFile &file = hosted::programFile;

/* The EmulHandle (the SDK's emul/emulinterface.h): the 68k data and address registers, then the
 * emulation's entry points, EmulCallDirectOS at 0x64. It is the program's memory: the machine's own r2
 * (the host's thread pointer, which the program's r2 replaces) is kept apart, in mivora_machine_r2. */
constexpr size_t emulHandleSize = 1024, emulCallDirectOS = 0x64;
/* Large enough for what a program reads of exec's base. */
constexpr size_t execBaseSize = 1024;
/* ixemul.library's base array: one function per vector. */
constexpr unsigned ixemulVectors = 1024;

struct Loaded
{
    ULONG *handle = nullptr;
    unsigned char *execBase = nullptr;
    struct Library *ixemul = nullptr;
    ULONG *vectors = nullptr;
    std::vector<uint32_t> atExit;
    unsigned char *ctype = nullptr, *files = nullptr;
    ULONG *environment = nullptr;
} loaded;

void put32(void *at, uint32_t value)
{
    memcpy(at, &value, 4); /* the machine is big-endian, as the platform */
}

} // namespace

extern "C"
{
    /* The entry code (below, in assembly). */
    extern char mivora_ix_vectors[];
    void mivora_emul_call_direct_os();
    void mivora_ix___stkext_startup();
    ULONG mivora_call_guest(uint32_t function, const ULONG *handle, long a, long b, long c);
    /* The machine's r2, which every way in from the program puts back: in the loader's memory, where
     * no address the program is given leads. */
    __attribute__((visibility("hidden"))) uint32_t mivora_machine_r2;

    ULONG mivora_emul_call(LONG offset, ULONG *handle);
    ULONG mivora_ix_dispatch(ULONG index, const ULONG *r, const ULONG *stack);
}

namespace
{

enum LibraryKind
{
    execLibrary,
    dosLibrary,
    intuitionLibrary,
    unknownLibrary
};

const char *libraryNames[] = {"exec.library", "dos.library", "intuition.library", "the library"};

/* The 68k registers a vector's arguments come in: d0-d7, then a0-a7. */
struct Registers
{
    const ULONG *d, *a;
};

template <typename T> T pointer(ULONG value)
{
    return (T)(uintptr_t)value;
}

struct ExecBase *exec()
{
    return (struct ExecBase *)hosted::library(hosted::ExecLibraryIndex);
}

/* The registers by name, as the table of calls gives a vector's. */
enum Register
{
    d0,
    d1,
    d2,
    d3,
    d4,
    d5,
    d6,
    d7,
    a0,
    a1,
    a2,
    a3,
    a4,
    a5,
    a6,
    a7
};

ULONG valueOf(const Registers &r, Register which)
{
    return which < a0 ? r.d[which] : r.a[which - a0];
}

template <typename T> T argument(ULONG value)
{
    if constexpr (std::is_pointer_v<T>)
        return pointer<T>(value);
    else
        return (T)value;
}

/* A result as d0 holds it: an address, or a number widened by its sign. */
template <typename T> ULONG inD0(T result)
{
    if constexpr (std::is_pointer_v<T>)
        return (ULONG)(uintptr_t)result;
    else
        return (ULONG)(LONG)result;
}

/* exec's vectors are called on the machine's own base, which the program's SysBase stands for. */
template <typename Base> Base *baseOf(void *base)
{
    if constexpr (std::is_same_v<Base, struct ExecBase>)
        return exec();
    else
        return (Base *)base;
}

/* A vector: the binding the built-in program calls, with the registers as its arguments. */
template <Register... Carried, typename R, typename Base, typename... Parameters>
ULONG vector(R (*binding)(Base *, Parameters...), const Registers &r, void *base)
{
    static_assert(sizeof...(Carried) == sizeof...(Parameters), "one register for each argument");
    if constexpr (std::is_void_v<R>)
        return binding(baseOf<Base>(base), argument<Parameters>(valueOf(r, Carried))...), 0;
    else
        return inD0(binding(baseOf<Base>(base), argument<Parameters>(valueOf(r, Carried))...));
}

struct Vector
{
    LibraryKind library;
    LONG offset;
    ULONG (*call)(const Registers &, void *);
};

/* The library vectors, from the table of calls. */
#define VECTOR_VECTOR(library, name, offset, ...)                                                            \
    {library##Library, -(offset),                                                                            \
     [](const Registers &r, void *base) { return vector<__VA_ARGS__>(LVO_##name, r, base); }},
#define VECTOR_BYTE_VECTOR VECTOR_VECTOR
#define VECTOR_VECTOR_DECLARED(library, name, declared, offset, ...)                                         \
    VECTOR_VECTOR(library, name, offset, __VA_ARGS__)
#define VECTOR_C(...)
#define VECTOR_C_PRINTF(...)
#define VECTOR_none(...)
const Vector libraryVectors[] = {
#define CALL(library, name, can_fail, returns, parameters, arguments, shown, service, result, amigaos4,      \
             morphos)                                                                                        \
    MIVORA_APPLY(MIVORA_JOIN(VECTOR_, MIVORA_FIRST morphos), (library, name, MIVORA_REST morphos))
#include "machine/calls.def"
#undef CALL
};

LibraryKind kindOf(const void *base)
{
    if (base && base == loaded.execBase)
        return execLibrary;
    if (hosted::isLibrary((const struct Library *)base, hosted::DosLibraryIndex))
        return dosLibrary;
    if (hosted::isLibrary((const struct Library *)base, hosted::IntuitionLibraryIndex))
        return intuitionLibrary;
    return unknownLibrary;
}

/* ixemul.library: what its start-up and the program use. `r` holds r3 to r10 as the call gave them,
 * `stack` the arguments after those, on the caller's stack. */
ULONG ix_atexit(const ULONG *r, const ULONG *)
{
    if (loaded.atExit.size() >= hosted::atExitLimit)
        return (ULONG)-1;
    loaded.atExit.push_back(r[0]);
    return 0;
}

/* ix_startup(line, length, expand, window, main, errno): the program's main (the start-up's
 * start_stdio) with the command's words, then what atexit registered, in the reverse order; main's
 * result is the return code. */
ULONG ix_ix_startup(const ULONG *r, const ULONG *)
{
    hosted::enterMain(hosted::buildStartup);
    const ULONG result = mivora_call_guest(r[4], loaded.handle, file.argc, (long)(uintptr_t)file.argv,
                                           (long)(uintptr_t)loaded.environment);
    hosted::leaveMain((int)result);
    while (!loaded.atExit.empty())
    {
        const uint32_t function = loaded.atExit.back();
        loaded.atExit.pop_back();
        mivora_call_guest(function, loaded.handle, 0, 0, 0);
    }
    return result;
}

/* ix_get_vars(count, &_ctype_, &sys_nerr, &SysBase, &DOSBase, &__sF, &environ, ...): the library's
 * variables, copied into the program's. */
ULONG ix_ix_get_vars(const ULONG *r, const ULONG *)
{
    if (r[0] >= 1 && r[1])
        put32(pointer<void *>(r[1]), (uint32_t)(uintptr_t)loaded.ctype);
    if (r[0] >= 2 && r[2])
        put32(pointer<void *>(r[2]), 0);
    if (r[0] >= 3 && r[3])
        put32(pointer<void *>(r[3]), (uint32_t)(uintptr_t)loaded.execBase);
    if (r[0] >= 4 && r[4])
        put32(pointer<void *>(r[4]), (uint32_t)(uintptr_t)hosted::library(hosted::DosLibraryIndex));
    if (r[0] >= 5 && r[5])
        put32(pointer<void *>(r[5]), (uint32_t)(uintptr_t)loaded.files);
    if (r[0] >= 6 && r[6])
        put32(pointer<void *>(r[6]), (uint32_t)(uintptr_t)loaded.environment);
    return 0;
}

ULONG ix_puts(const ULONG *r, const ULONG *)
{
    return (ULONG)ixemul_puts(pointer<const char *>(r[0]));
}

/* __init_stk_limit(&limit, size): the lowest address the program's stack may reach. */
ULONG ix___init_stk_limit(const ULONG *r, const ULONG *)
{
    void *bottom;
    size_t size;
    hosted::processStack(bottom, size);
    if (r[0])
        put32(pointer<void *>(r[0]), (uint32_t)(uintptr_t)bottom + 4096);
    return 0;
}

bool openLoader(std::string &error)
{
    if (!hosted::placeProgramFile(256u << 10, error))
        return false;
    loaded.handle = (ULONG *)hosted::takeProgramMemory(emulHandleSize);
    loaded.execBase = hosted::takeProgramMemory(execBaseSize);
    loaded.ixemul = hosted::programLibrary("ixemul.library", 49, 26, 64);
    loaded.vectors = (ULONG *)hosted::takeProgramMemory(ixemulVectors * 4);
    loaded.ctype = hosted::takeProgramMemory(260);
    loaded.files = hosted::takeProgramMemory(256);
    loaded.environment = (ULONG *)hosted::takeProgramMemory(16);
    if (!loaded.handle || !loaded.execBase || !loaded.ixemul || !loaded.vectors || !loaded.ctype ||
        !loaded.files || !loaded.environment)
        return error = "the loader has no room for the program's records", false;
    /* Address 4: SysBase, as on the platform. */
    if (!hosted::mapPageZero(error))
        return false;
    const uint32_t execBase = (uint32_t)(uintptr_t)loaded.execBase;
    asm volatile("stw %0, 4(0)" : : "r"(execBase) : "memory"); /* address 4, which C may not name */
    if (!hosted::protectPageZero(error))
        return false;
    memcpy(loaded.execBase, hosted::library(hosted::ExecLibraryIndex), sizeof(struct Library));
    put32((unsigned char *)loaded.handle + emulCallDirectOS, (uint32_t)(uintptr_t)mivora_emul_call_direct_os);
    asm("mr %0, 2" : "=r"(mivora_machine_r2));
    for (unsigned i = 0; i < ixemulVectors; ++i)
        put32(loaded.vectors + i, (uint32_t)(uintptr_t)(mivora_ix_vectors + 8 * i));
#define IXEMUL_DIRECT(function, vector)                                                                      \
    put32(loaded.vectors + (vector - 1), (uint32_t)(uintptr_t)mivora_ix_##function);
#include "sdk_layout.def"
    put32((unsigned char *)loaded.ixemul + 36, (uint32_t)(uintptr_t)loaded.vectors);
    hosted::provideLibrary(hosted::IxemulLibraryIndex, loaded.ixemul);
    SysBase = exec();
    DOSBase = (struct DosLibrary *)hosted::library(hosted::DosLibraryIndex);
    return true;
}

void closeLoader()
{
    loaded.atExit.clear();
    hosted::watchProgram(false);
}

const hosted::BuildStartup startupOfFile = {"MorphOS", openLoader, closeLoader, true};

/* The program's entry, byte 0 of its code: ENTRY(argstring, length), with the EmulHandle in r2. */
int runExecutable(int argc, char **argv)
{
    file.argc = argc;
    file.argv = argv;
    const uint32_t entry = (uint32_t)(uintptr_t)file.image.placed + file.image.place[file.image.entrySection];
    hosted::watchProgram(true);
    const int result = (int)mivora_call_guest(entry, loaded.handle, (long)(uintptr_t)file.commandText,
                                              (long)file.commandLine.size(), 0);
    hosted::watchProgram(false);
    return result;
}

} // namespace

extern "C" ULONG mivora_emul_call(LONG offset, ULONG *handle)
{
    const Registers registers = {handle, handle + 8};
    void *base = pointer<void *>(registers.a[6]);
    const LibraryKind library = kindOf(base);
    for (const Vector &vector : libraryVectors)
        if (vector.library == library && vector.offset == offset)
        {
            const ULONG result = vector.call(registers, base);
            handle[0] = result;
            return result;
        }
    char line[160];
    snprintf(line, sizeof line, "the program called %s at offset %ld, which the machine does not provide",
             libraryNames[library], (long)offset);
    hosted::stopProgram(line);
}

extern "C" ULONG mivora_ix_dispatch(ULONG index, const ULONG *r, const ULONG *stack)
{
    /* A program that loops calling the library's glue, which is none of the machine's calls, stops for
     * its time here. */
    hosted::checkProgramTime();
    switch (index + 1)
    {
#define IXEMUL(function, vector)                                                                             \
    case vector:                                                                                             \
        return ix_##function(r, stack);
#define IXEMUL_DIRECT(function, vector)
#include "sdk_layout.def"
    }
    char line[160];
    snprintf(line, sizeof line,
             "the program called ixemul.library vector %u, which the machine does not provide",
             (unsigned)index + 1);
    hosted::stopProgram(line);
}

/* The way in from the program: its r2 (the EmulHandle) is kept on the stack and the machine's own put
 * back from mivora_machine_r2 while the machine runs; the way out puts the program's back. A vector's stub
 * gives its index in r0; its arguments are r3 to r10 and the caller's stack. */
asm(R"(
    .text
    .globl mivora_ix_vectors
    .type mivora_ix_vectors, @function
mivora_ix_vectors:
    .set vector, 0
    .rept 1024
    li 0, vector
    b mivora_ix_common
    .set vector, vector + 1
    .endr
    .size mivora_ix_vectors, . - mivora_ix_vectors

mivora_ix_common:
    stwu 1, -80(1)
    mflr 11
    stw 11, 84(1)
    stw 2, 8(1)
    stw 3, 16(1)
    stw 4, 20(1)
    stw 5, 24(1)
    stw 6, 28(1)
    stw 7, 32(1)
    stw 8, 36(1)
    stw 9, 40(1)
    stw 10, 44(1)
    bcl 20, 31, 1f
1:  mflr 2
    addis 2, 2, (mivora_machine_r2 - 1b)@ha
    lwz 2, (mivora_machine_r2 - 1b)@l(2)
    mr 3, 0
    addi 4, 1, 16
    addi 5, 1, 88
    bl mivora_ix_dispatch
    lwz 2, 8(1)
    lwz 0, 84(1)
    mtlr 0
    addi 1, 1, 80
    blr

    # EmulCallDirectOS(offset): the library call the registers in the handle describe.
    .globl mivora_emul_call_direct_os
    .type mivora_emul_call_direct_os, @function
mivora_emul_call_direct_os:
    stwu 1, -32(1)
    mflr 0
    stw 0, 36(1)
    stw 2, 8(1)
    mr 4, 2
    bcl 20, 31, 1f
1:  mflr 2
    addis 2, 2, (mivora_machine_r2 - 1b)@ha
    lwz 2, (mivora_machine_r2 - 1b)@l(2)
    bl mivora_emul_call
    lwz 2, 8(1)
    lwz 0, 36(1)
    mtlr 0
    addi 1, 1, 32
    blr
    .size mivora_emul_call_direct_os, . - mivora_emul_call_direct_os

    # __stkext_startup: the start-up's call of r10 with a stack of r11 bytes; the process's is enough.
    .globl mivora_ix___stkext_startup
    .type mivora_ix___stkext_startup, @function
mivora_ix___stkext_startup:
    mtctr 10
    bctr
    .size mivora_ix___stkext_startup, . - mivora_ix___stkext_startup

    # mivora_call_guest(function, handle, a, b, c): function(a, b, c) with r2 the EmulHandle, and the
    # machine's r2 kept.
    .globl mivora_call_guest
    .type mivora_call_guest, @function
mivora_call_guest:
    stwu 1, -32(1)
    mflr 0
    stw 0, 36(1)
    mr 2, 4
    mtctr 3
    mr 3, 5
    mr 4, 6
    mr 5, 7
    bctrl
    bcl 20, 31, 1f
1:  mflr 2
    addis 2, 2, (mivora_machine_r2 - 1b)@ha
    lwz 2, (mivora_machine_r2 - 1b)@l(2)
    lwz 0, 36(1)
    mtlr 0
    addi 1, 1, 32
    blr
    .size mivora_call_guest, . - mivora_call_guest
)");
static_assert(ixemulVectors == 1024, "the entry code above has the same number");

int main(int argc, char **argv)
{
    return hosted::runProgramFile(argc, argv, 1, startupOfFile, runExecutable);
}
