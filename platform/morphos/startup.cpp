/* ixemul's start-up on MorphOS: SysBase and DOSBase for the program. It opens nothing else. */
#include <proto/dos.h>
#include <proto/exec.h>

#include "services.h"
#include "startup.h"

struct ExecBase *SysBase;
struct DosLibrary *DOSBase;

namespace
{

bool openStartup(std::string &)
{
    hosted::Machine &m = hosted::machine();
    SysBase = (struct ExecBase *)m.libraries[hosted::ExecLibraryIndex];
    DOSBase = (struct DosLibrary *)m.libraries[hosted::DosLibraryIndex];
    return true;
}

void closeStartup() {}

} // namespace

const hosted::Personality hosted::buildPersonality = {"MorphOS", openStartup, closeStartup};
