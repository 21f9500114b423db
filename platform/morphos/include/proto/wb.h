/* MorphOS: workbench.library for a program, which opens it itself. None of its calls is served here. */
#ifndef PROTO_WB_H
#define PROTO_WB_H

#include <exec/types.h>

struct Library;

extern struct Library *WorkbenchBase;

#endif
