/* SPDX-License-Identifier: MIT */
/* newlib's start-up on AmigaOS 4: IExec and IDOS for the program, and intuition.library and
 * workbench.library (any version) with their main interfaces, opened before main and released after
 * it. A library that is missing ends the run there; one without its main interface does not. */
#include <proto/dos.h>
#include <proto/exec.h>
#include <proto/intuition.h>
#include <proto/wb.h>

#include "libraries/exec.h"
#include "machine/names.h"
#include "startup/startup.h"

ExecIFace amigaos4ExecInterface;
DOSIFace amigaos4DosInterface;
extern IntuitionIFace amigaos4IntuitionInterface;
extern WorkbenchIFace amigaos4WorkbenchInterface;
/* What newlib's start-up defines: the two interfaces and the two bases. */
struct ExecIFace *IExec;
struct DOSIFace *IDOS;
struct Library *SysBase;
struct Library *DOSBase;

/* IExec and IDOS, and the names of the four libraries' main interfaces, given in the libraries' order
 * (iface#1 exec's to iface#4 workbench's) whoever obtains them first. */
void amigaos4ProvideHandles()
{
    amigaos4ExecInterface.Data.LibBase = hosted::library(hosted::ExecLibraryIndex);
    amigaos4DosInterface.Data.LibBase = hosted::library(hosted::DosLibraryIndex);
    hosted::nameObject(&amigaos4ExecInterface, "iface");
    hosted::nameObject(&amigaos4DosInterface, "iface");
    hosted::nameObject(&amigaos4IntuitionInterface, "iface");
    hosted::nameObject(&amigaos4WorkbenchInterface, "iface");
    IExec = &amigaos4ExecInterface;
    IDOS = &amigaos4DosInterface;
    SysBase = hosted::library(hosted::ExecLibraryIndex);
    DOSBase = hosted::library(hosted::DosLibraryIndex);
}

namespace
{

struct Library *startupIntuitionBase, *startupWorkbenchBase;
struct Interface *startupIIntuition, *startupIWorkbench;

bool openStartup(std::string &error)
{
    amigaos4ProvideHandles();

    startupIntuitionBase = IExec->OpenLibrary("intuition.library", 0);
    if (startupIntuitionBase)
        startupIIntuition = IExec->GetInterface(startupIntuitionBase, "main", 1, nullptr);
    startupWorkbenchBase = IExec->OpenLibrary("workbench.library", 0);
    if (startupWorkbenchBase)
        startupIWorkbench = IExec->GetInterface(startupWorkbenchBase, "main", 1, nullptr);
    if (!startupIntuitionBase || !startupWorkbenchBase)
    {
        error = std::string("the start-up cannot open ") +
                (!startupIntuitionBase ? "intuition.library" : "workbench.library");
        return false;
    }
    return true;
}

void closeStartup()
{
    IExec->DropInterface(startupIWorkbench);
    IExec->DropInterface(startupIIntuition);
    IExec->CloseLibrary(startupWorkbenchBase);
    IExec->CloseLibrary(startupIntuitionBase);
    startupIntuitionBase = startupWorkbenchBase = nullptr;
    startupIIntuition = startupIWorkbench = nullptr;
}

} // namespace

const hosted::BuildStartup hosted::buildStartup = {"AmigaOS 4", openStartup, closeStartup, false};
