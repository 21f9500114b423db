/* SPDX-License-Identifier: MIT */
/* ixemul's start-up on MorphOS: SysBase and DOSBase for the program. It opens nothing else. */
#include <proto/dos.h>
#include <proto/exec.h>

#include "libraries/exec.h"
#include "startup/startup.h"

struct ExecBase *SysBase;
struct DosLibrary *DOSBase;

namespace
{

bool openStartup(std::string &)
{
    SysBase = (struct ExecBase *)hosted::library(hosted::ExecLibraryIndex);
    DOSBase = (struct DosLibrary *)hosted::library(hosted::DosLibraryIndex);
    return true;
}

void closeStartup() {}

} // namespace

const hosted::BuildStartup hosted::buildStartup = {"MorphOS", openStartup, closeStartup, false};
