/* The Workbench's windows and icons, as the machine description lays them out. */
#ifndef MIVORA_HOSTED_WORKBENCH_MODEL_H
#define MIVORA_HOSTED_WORKBENCH_MODEL_H

#include "machine.h"

#include <string>
#include <vector>

namespace hosted
{

struct WorkbenchIcon
{
    std::string path; /* the full path name */
    bool selected;
    size_t window; /* 0: the root window */
};

struct WorkbenchWindow
{
    std::string drawer; /* empty for the root window */
    struct Window *record;
};

struct WorkbenchModel
{
    std::vector<WorkbenchWindow> windows;
    std::vector<WorkbenchIcon> icons;                         /* in description order */
    std::map<const struct List *, std::vector<void *>> lists; /* handed out, with their memory */
    bool listAsNone = false; /* hand out no list at all instead of an empty one (tests) */
};

void bootWorkbench(Machine &machine);
void shutdownWorkbench(Machine &machine);

/* The window an icon lives in: its directory part, or the root window for a volume or a bare name. */
std::string drawerOf(const std::string &path);

} // namespace hosted

#endif
