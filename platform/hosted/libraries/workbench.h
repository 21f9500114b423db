/* SPDX-License-Identifier: MIT */
/* Workbench: the windows and icons the description lays out, the selected-icon list (WorkbenchControl)
 * and selection changes through a hook (ChangeWorkbenchSelection). An icon lives in the window of its
 * directory part; a volume icon and a name without a directory part live in the root window. The process's
 * current directory, which an empty drawer name stands for, is SYS:. Finding a drawer's window takes the
 * same time however many there are, and booting a description time in proportion to its icons; the
 * tool's UNSELECT goes over a whole window once per selected icon in it, so its cost grows with the square
 * of the icons of one window (the benchmark prints the figures). */
#ifndef MIVORA_HOSTED_WORKBENCH_H
#define MIVORA_HOSTED_WORKBENCH_H

#include "machine/call.h"

#include <utility/hooks.h>
#include <utility/tagitem.h>

#include <string>
#include <vector>

namespace hosted
{

/* A result of Workbench's calls, as the trace shows it. */
std::string booleanShown(BOOL result);
BOOL workbenchControl(CONST_STRPTR name, const struct TagItem *tags, Call &call);
BOOL changeWorkbenchSelection(CONST_STRPTR name, struct Hook *hook, const struct TagItem *tags, Call &call);

/* The window an icon lives in: its directory part, or "" (the root window) for a volume or a bare name. */
std::string drawerOf(const std::string &path);
/* The icons selected now, in description order. */
std::vector<std::string> selectedIcons();

} // namespace hosted

#endif
