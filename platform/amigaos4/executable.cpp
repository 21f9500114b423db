/* SPDX-License-Identifier: MIT */
/* The loader of AmigaOS 4 program files: runs an executable that the platform's compiler made (newlib's
 * start-up, the SDK's records, the interfaces' calling convention) on the hosted machine, as the
 * platform's loader and newlib run it. It lives on the 32-bit big-endian PowerPC machine, whose code the
 * program's is: the program is placed in the loader's memory and relocated, and given an ExecBase whose
 * main interface, like every interface the program obtains, is a record of the SDK's layout
 * (sdk_layout.def) whose method slots (the table of calls, machine/calls.def) lead to the same bindings
 * the built-in program calls. A slot the machine does not serve holds a stop, which ends the run with one
 * line and return code 20.
 *
 *   loader EXECUTABLE WORDS...   (the environment as for the built-in program) */
#include <proto/dos.h>
#include <proto/exec.h>
#include <proto/intuition.h>
#include <proto/wb.h>
#include <stdio.h>

#include "libraries/exec.h"
#include "loader/program_file.h"
#include "machine/call_table.h"
#include "machine/layout_check.h"
#include "machine/memory.h"
#include "machine/records.h"
#include "machine/report.h"
#include "machine/trace.h"
#include "startup/startup.h"

#include <map>
#include <type_traits>
#include <stddef.h>
#include <string.h>

#if UINTPTR_MAX != 0xFFFFFFFFu || !defined(__powerpc__) || !defined(__BIG_ENDIAN__)
#error "the loader runs the platform's PowerPC code: it is built for 32-bit big-endian PowerPC alone"
#endif

/* Our headers hold the SDK's layout (the SDK is held to the same numbers by the layout probe). */
#define RECORD MIVORA_LAYOUT_RECORD
#define FIELD MIVORA_LAYOUT_FIELD
#include "sdk_layout.def"
#define EXECBASE(bytes) constexpr size_t execBaseSize = bytes;
#define EXECBASE_FIELD(field, offset) constexpr size_t execBase##field = offset;
#include "sdk_layout.def"

extern ExecIFace amigaos4ExecInterface;
extern DOSIFace amigaos4DosInterface;
extern IntuitionIFace amigaos4IntuitionInterface;
extern WorkbenchIFace amigaos4WorkbenchInterface;
extern Interface amigaos4UtilityInterface, amigaos4NewlibInterface;
void amigaos4ProvideHandles();
extern "C" int newlib_puts(const char *text);

using hosted::Call;
using hosted::Entry;

namespace
{

/* The interfaces a program obtains, in the order of the stop table. */
enum Kind
{
    ExecKind,
    DOSKind,
    IntuitionKind,
    WorkbenchKind,
    UtilityKind,
    NewlibKind,
    KindCount
};

constexpr ULONG interfaceHead = sizeof(struct InterfaceData);
/* newlib.library's interface: as far as libc.a's stubs reach (its highest slot is 4164). */
constexpr ULONG newlibInterfaceSize = 4168;
/* Every interface's slots, in a table of stops 8 bytes each (see below). */
constexpr ULONG slotsPerKind = (newlibInterfaceSize - interfaceHead) / 4;
/* newlib's start-up: the slot through which crtbegin.o's _start hands over the command line, main and
 * the constructors (read from its code: `lwz r11,80(r28)`). */
constexpr ULONG newlibStartupSlot = 80;

struct KindInfo
{
    const char *name;
    ULONG size;
    Interface *twin;
};

const KindInfo kinds[KindCount] = {
#define INTERFACE(interface, bytes) {"I" #interface, bytes, nullptr},
#include "sdk_layout.def"
    {"INewlib", newlibInterfaceSize, nullptr},
};
static_assert(sizeof kinds / sizeof kinds[0] == KindCount, "one entry for each kind of interface");

Interface *twinOf(Kind kind)
{
    switch (kind)
    {
    case ExecKind:
        return &amigaos4ExecInterface;
    case DOSKind:
        return &amigaos4DosInterface;
    case IntuitionKind:
        return &amigaos4IntuitionInterface;
    case WorkbenchKind:
        return &amigaos4WorkbenchInterface;
    case UtilityKind:
        return &amigaos4UtilityInterface;
    default:
        return &amigaos4NewlibInterface;
    }
}

/* What the platform gives this program, in the loader's memory after its image. */
struct Loaded
{
    struct Library *utility = nullptr, *newlib = nullptr;
    unsigned char *execBase = nullptr;
    Interface *records[KindCount] = {};
    std::map<const void *, Kind> kindOfRecord;
    uint32_t smallData = 0;
    /* What the program registered with atexit, in the order it did. */
    std::vector<const void *> atExit;
} loaded;

hosted::ProgramFile &file = hosted::programFile;

} // namespace

/* The slots' code in assembly (below): the stops, and the way into the program's own functions. */
extern "C"
{
    extern char mivora_stop_slots[];
    int mivora_call_program(const void *function, uint32_t smallData, long a, long b, long c);
}

namespace
{

/* The record the program holds for an interface of the machine's (made when first handed out): the
 * SDK's head, then every slot a stop until the machine's method is put in. */
Interface *recordOf(Interface *twin);

/* The machine's interface behind a record the program calls through. */
template <typename T> T *through(Interface *self, Kind kind, Entry entry)
{
    auto found = loaded.kindOfRecord.find(self);
    if (found == loaded.kindOfRecord.end() || found->second != kind)
        hosted::misuse(std::string(kinds[kind].name) + "->" + hosted::entryName(entry) + " through " +
                       hosted::nameOf(self) + ", which is not that interface");
    return static_cast<T *>(twinOf(kind));
}

Interface *twinOfRecord(Interface *record)
{
    auto found = loaded.kindOfRecord.find(record);
    return found == loaded.kindOfRecord.end() ? record : twinOf(found->second);
}

/* An interface crosses between the program and the machine as the record the program holds. */
template <typename T> T inward(T value)
{
    return value;
}
struct Interface *inward(struct Interface *record)
{
    return twinOfRecord(record);
}
template <typename T> T outward(T value)
{
    return value;
}
struct Interface *outward(struct Interface *twin)
{
    return recordOf(twin);
}

/* A slot's method: the machine's interface's, through the record the program called it on. */
template <typename IFace, typename R, typename... Parameters, typename... Arguments>
R forward(Interface *self, Kind kind, Entry entry, R (IFace::*method)(Parameters...), Arguments... arguments)
{
    IFace *twin = through<IFace>(self, kind, entry);
    if constexpr (std::is_void_v<R>)
        (twin->*method)(inward(arguments)...);
    else
        return outward((twin->*method)(inward(arguments)...));
}

/* The interface's own methods, which only a program file reaches. */
ULONG obtain(Interface *self)
{
    return ++self->Data.RefCount;
}
ULONG release(Interface *self)
{
    if (self->Data.RefCount)
        --self->Data.RefCount;
    return self->Data.RefCount;
}

using hosted::object;
using hosted::plain;

} // namespace

/* The methods, from the table of calls: each takes its interface first, as the platform's calling
 * convention passes it. A method with a variadic tail gets it as the array the caller left on its stack
 * (linear varargs): the tail's slot puts its address where the array goes, and goes on to the method. */
#define LOADER_METHOD(library, name, can_fail, returns, parameters, arguments, shown, service, result,       \
                      interface, method, ...)                                                                \
    extern "C" returns mivora_##interface##_##method MIVORA_PREPEND(Interface *self, parameters) {           \
        return forward(self, interface##Kind, Entry::name,                                                   \
                       &interface##IFace::method MIVORA_THEN(arguments));                                    \
    }
#define LOADER_LINEAR(library, name, can_fail, returns, parameters, arguments, shown, service, result,       \
                      interface, method, slot, tail, tailSlot, tailRegister)                                 \
    LOADER_METHOD(library, name, can_fail, returns, parameters, arguments, shown, service, result,           \
                  interface, method)                                                                         \
    asm(".text\n.globl mivora_" #interface "_" #tail "\n.type mivora_" #interface "_" #tail                  \
        ", @function\nmivora_" #interface "_" #tail ":\n    addi " #tailRegister                             \
        ", 1, 8\n    b mivora_" #interface "_" #method "\n.size mivora_" #interface "_" #tail                \
        ", . - mivora_" #interface "_" #tail "\n");                                                          \
    extern "C" void mivora_##interface##_##tail();
#define LOADER_VARIADIC(library, name, can_fail, returns, parameters, arguments, shown, service, result,     \
                        interface, method, tail, tailSlot, tailRegister)                                     \
    LOADER_LINEAR(library, name, can_fail, returns, parameters, arguments, shown, service, result,           \
                  interface, method, 0, tail, tailSlot, tailRegister)
#define LOADER_LOADER(library, name, can_fail, returns, parameters, arguments, shown, service, result,       \
                      interface, method, ...)                                                                \
    extern "C" returns mivora_##interface##_##method MIVORA_PREPEND(Interface *self, parameters) {           \
        MIVORA_SERVE(name, shown, service, result)                                                           \
    }
#define LOADER_C(...)
#define LOADER_C_PRINTF(...)
#define LOADER_none(...)
#define CALL(library, name, can_fail, returns, parameters, arguments, shown, service, result, amigaos4,      \
             morphos)                                                                                        \
    MIVORA_BIND(LOADER_, amigaos4, library, name, can_fail, returns, parameters, arguments, shown, service,  \
                result)
#include "machine/calls.def"
#undef CALL

/* newlib.library's C library: called through its slots with the C arguments alone. */
extern "C"
{
    /* Each is none of the machine's calls: a program that loops calling them stops for its time here. */
    int mivora_newlib_puts(const char *text)
    {
        hosted::checkProgramTime();
        return newlib_puts(text);
    }
    void *mivora_newlib_memcpy(void *to, const void *from, size_t length)
    {
        hosted::checkProgramTime();
        return memcpy(to, from, length);
    }
    size_t mivora_newlib_strlen(const char *text)
    {
        hosted::checkProgramTime();
        return strlen(text);
    }
    int mivora_newlib_atexit(const void *function)
    {
        hosted::checkProgramTime();
        if (loaded.atExit.size() >= hosted::atExitLimit)
            return -1;
        loaded.atExit.push_back(function);
        return 0;
    }

    /* newlib's start-up, as crtbegin.o's _start hands over to it: it opens dos.library for the
     * program (IDOS and DOSBase), runs the constructors, main, what atexit registered (the last first)
     * and the destructors, closes dos.library and returns main's result as the return code. */
    int mivora_newlib_startup(ULONG version, CONST_STRPTR arguments, ULONG length, struct Library **dosBase,
                              struct Interface **dos, const void *main, ULONG window, ULONG unixPaths,
                              ULONG flags, const ULONG *constructors, const ULONG *destructors);

    [[noreturn]] void mivora_slot_stopped(ULONG slot);
}

namespace
{

/* The machine's methods, each over the stop in its slot. */
struct Method
{
    Kind kind;
    ULONG offset;
    const void *code;
};

const Method methods[] = {
#define SLOT_METHOD(interface, method, slot)                                                                 \
    {interface##Kind, slot, (const void *)mivora_##interface##_##method},
#define SLOT_LOADER SLOT_METHOD
#define SLOT_LINEAR(interface, method, slot, tail, tailSlot, tailRegister)                                   \
    SLOT_METHOD(interface, method, slot) SLOT_METHOD(interface, tail, tailSlot)
#define SLOT_VARIADIC(interface, method, tail, tailSlot, tailRegister) SLOT_METHOD(interface, tail, tailSlot)
#define SLOT_C(...)
#define SLOT_C_PRINTF(...)
#define SLOT_none(...)
#define CALL(library, name, can_fail, returns, parameters, arguments, shown, service, result, amigaos4,      \
             morphos)                                                                                        \
    MIVORA_APPLY(MIVORA_JOIN(SLOT_, MIVORA_FIRST amigaos4), (MIVORA_REST amigaos4))
#include "machine/calls.def"
#undef CALL
#define NEWLIB_SLOT(function, offset) {NewlibKind, offset, (const void *)mivora_newlib_##function},
#include "sdk_layout.def"
    {NewlibKind, newlibStartupSlot, (const void *)mivora_newlib_startup},
};

void put32(unsigned char *at, uint32_t value)
{
    memcpy(at, &value, 4); /* the machine is big-endian, as the platform */
}

Interface *recordOf(Interface *twin)
{
    if (!twin)
        return nullptr;
    for (int kind = 0; kind < KindCount; ++kind)
    {
        if (twinOf((Kind)kind) != twin)
            continue;
        if (loaded.records[kind])
            return loaded.records[kind];
        unsigned char *record = hosted::takeProgramMemory(kinds[kind].size);
        if (!record)
        {
            hosted::machineFault("the loader has no room left for the program's interfaces");
            return nullptr;
        }
        Interface *made = (Interface *)record;
        made->Data = twin->Data;
        made->Data.Link.ln_Name = (STRPTR) "main";
        made->Data.Version = 1;
        made->Data.PositiveSize = kinds[kind].size;
        for (ULONG offset = interfaceHead; offset < kinds[kind].size; offset += 4)
            put32(record + offset,
                  (uint32_t)(uintptr_t)(mivora_stop_slots +
                                        8 * (kind * slotsPerKind + (offset - interfaceHead) / 4)));
        for (const Method &method : methods)
            if (method.kind == kind)
                put32(record + method.offset, (uint32_t)(uintptr_t)method.code);
        loaded.records[kind] = made;
        loaded.kindOfRecord[made] = (Kind)kind;
        return made;
    }
    return twin;
}

/* The words of a constructor or destructor list: a count or marker first, then the functions up to a
 * zero. */
std::vector<const void *> functionList(const ULONG *list)
{
    std::vector<const void *> functions;
    for (size_t i = 1; list && list[i] && i < 4096; ++i)
        if (list[i] != 0xFFFFFFFFu)
            functions.push_back((const void *)(uintptr_t)list[i]);
    return functions;
}

const hosted::BuildStartup &loaderStartup();

} // namespace

extern "C" int mivora_newlib_startup(ULONG, CONST_STRPTR, ULONG, struct Library **dosBase,
                                     struct Interface **dos, const void *main, ULONG, ULONG, ULONG,
                                     const ULONG *constructors, const ULONG *destructors)
{
    struct Library *base = IExec->OpenLibrary("dos.library", 50);
    struct Interface *interface = base ? IExec->GetInterface(base, "main", 1, nullptr) : nullptr;
    if (!interface)
    {
        IExec->CloseLibrary(base);
        return RETURN_FAIL;
    }
    if (dosBase)
        *dosBase = base;
    if (dos)
        *dos = recordOf(interface);
    const std::vector<const void *> before = functionList(constructors), after = functionList(destructors);
    for (size_t i = before.size(); i-- > 0;)
        mivora_call_program(before[i], loaded.smallData, 0, 0, 0);
    hosted::enterMain(loaderStartup());
    const int result = mivora_call_program(main, loaded.smallData, file.argc, (long)(uintptr_t)file.argv, 0);
    hosted::leaveMain(result);
    /* As newlib's exit does: what atexit registered, the last first, then the destructors. */
    while (!loaded.atExit.empty())
    {
        const void *function = loaded.atExit.back();
        loaded.atExit.pop_back();
        mivora_call_program(function, loaded.smallData, 0, 0, 0);
    }
    for (const void *function : after)
        mivora_call_program(function, loaded.smallData, 0, 0, 0);
    IExec->DropInterface(interface);
    IExec->CloseLibrary(base);
    return result;
}

extern "C" void mivora_slot_stopped(ULONG stop)
{
    char line[160];
    snprintf(line, sizeof line, "the program called %s slot 0x%x, which the machine does not provide",
             kinds[stop / slotsPerKind].name, (unsigned)(interfaceHead + 4 * (stop % slotsPerKind)));
    hosted::stopProgram(line);
}

/* r3 is the stop's number; the program's own r3 (the interface) is not needed any more. A method with a
 * variadic tail finds it at 8 above the caller's stack pointer, which is still r1 on entry. */
asm(R"(
    .text
    .globl mivora_stop_slots
    .type mivora_stop_slots, @function
mivora_stop_slots:
    .set stop, 0
    .rept 6 * 1027
    li 3, stop
    b mivora_slot_stopped
    .set stop, stop + 1
    .endr
    .size mivora_stop_slots, . - mivora_stop_slots

    # mivora_call_program(function, smallData, a, b, c): function(a, b, c) with r13 the program's
    # small-data base, as its own code set it, and the machine's r13 kept.
    .globl mivora_call_program
    .type mivora_call_program, @function
mivora_call_program:
    stwu 1, -32(1)
    mflr 0
    stw 0, 36(1)
    stw 13, 12(1)
    mr 13, 4
    mtctr 3
    mr 3, 5
    mr 4, 6
    mr 5, 7
    bctrl
    lwz 13, 12(1)
    lwz 0, 36(1)
    mtlr 0
    addi 1, 1, 32
    blr
    .size mivora_call_program, . - mivora_call_program
)");
static_assert(slotsPerKind == 1027, "the stop table above has 1027 stops for each kind of interface");

namespace
{

bool openLoader(std::string &error)
{
    if (!hosted::placeProgramFile(256u << 10, error))
        return false;
    if (!hosted::symbolAddress(file.image, "_SDA_BASE_", loaded.smallData))
        loaded.smallData = 0;

    amigaos4ProvideHandles();
    loaded.utility = hosted::programLibrary("utility.library", 54, 2, sizeof(struct Library));
    loaded.newlib = hosted::programLibrary("newlib.library", 53, 30, sizeof(struct Library));
    loaded.execBase = hosted::takeProgramMemory(execBaseSize);
    Interface *exec = recordOf(&amigaos4ExecInterface);
    if (!loaded.utility || !loaded.newlib || !loaded.execBase || !exec)
        return error = "the loader has no room for the program's records", false;
    hosted::provideLibrary(hosted::UtilityLibraryIndex, loaded.utility);
    hosted::provideLibrary(hosted::NewlibLibraryIndex, loaded.newlib);
    memcpy(loaded.execBase, hosted::library(hosted::ExecLibraryIndex), sizeof(struct Library));
    put32(loaded.execBase + execBaseMainInterface, (uint32_t)(uintptr_t)exec);
    return true;
}

void closeLoader()
{
    for (Interface *&record : loaded.records)
        record = nullptr;
    loaded.kindOfRecord.clear();
    hosted::watchProgram(false);
}

const hosted::BuildStartup startupOfFile = {"AmigaOS 4", openLoader, closeLoader, true};

const hosted::BuildStartup &loaderStartup()
{
    return startupOfFile;
}

/* The program's entry, _start(argstring, length, SysBase), called on the process's stack. */
int runExecutable(int argc, char **argv)
{
    file.argc = argc;
    file.argv = argv;
    typedef int (*Entry)(const char *, ULONG, void *);
    const Entry start = (Entry)(uintptr_t)hosted::placedAddress(file.image, file.image.entry);
    hosted::watchProgram(true);
    const int result = start(file.commandText, (ULONG)file.commandLine.size(), loaded.execBase);
    hosted::watchProgram(false);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    return hosted::runProgramFile(argc, argv, 2, startupOfFile, runExecutable);
}
