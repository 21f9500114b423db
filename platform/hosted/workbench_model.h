/* The Workbench's windows and icons, as the machine description lays them out. */
#ifndef MIVORA_HOSTED_WORKBENCH_MODEL_H
#define MIVORA_HOSTED_WORKBENCH_MODEL_H

#include "machine.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace hosted
{

struct WorkbenchIcon
{
    std::string path; /* the full path name */
    bool selected;
    size_t window; /* 0: the root window */
    /* Workbench's own copies of the names a hook is shown, in machine memory. */
    char *fullName;
    char *baseName;
    UWORD type;
};

struct WorkbenchWindow
{
    std::string drawer; /* empty for the root window */
    struct Window *record;
    std::vector<size_t> icons; /* in description order */
};

struct WorkbenchModel
{
    std::vector<WorkbenchWindow> windows;
    std::vector<WorkbenchIcon> icons;                         /* in description order */
    std::unordered_map<std::string, size_t> windowByDrawer;   /* drawer, in lower case */
    std::map<const struct List *, std::vector<void *>> lists; /* handed out, with their memory */
    bool listAsNone = false; /* a test seam: hand out no list at all instead of an empty one */
};

/* Lays out the description's windows and icons; false when machine memory cannot hold them. */
bool bootWorkbench(Machine &machine);
void shutdownWorkbench(Machine &machine);

/* The window an icon lives in: its directory part, or the root window for a volume or a bare name. */
std::string drawerOf(const std::string &path);

} // namespace hosted

#endif
