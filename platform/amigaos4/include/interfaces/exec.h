/* SPDX-License-Identifier: MIT */
/* AmigaOS 4: exec.library's main interface, as far as it is served here. */
#ifndef INTERFACES_EXEC_H
#define INTERFACES_EXEC_H

#include <exec/types.h>
#include <exec/interfaces.h>
#include <interfaces/linearvarargs.h>
#include <utility/tagitem.h>

struct IORequest;

struct ExecIFace : Interface
{
    struct Library *OpenLibrary(CONST_STRPTR name, ULONG version);
    void CloseLibrary(struct Library *library);
    struct Interface *GetInterface(struct Library *library, CONST_STRPTR name, ULONG version,
                                   const struct TagItem *taglist);
    void DropInterface(struct Interface *interface);

    APTR AllocSysObject(ULONG type, const struct TagItem *tags);
    template <typename... Tags> APTR AllocSysObjectTags(ULONG type, Tags... tags)
    {
        linearvarargs::TagList<sizeof...(Tags)> list(tags...);
        return AllocSysObject(type, list.items);
    }
    void FreeSysObject(ULONG type, APTR object);

    APTR AllocVecTagList(ULONG size, const struct TagItem *tags);
    template <typename... Tags> APTR AllocVecTags(ULONG size, Tags... tags)
    {
        linearvarargs::TagList<sizeof...(Tags)> list(tags...);
        return AllocVecTagList(size, list.items);
    }
    void FreeVec(APTR memoryBlock);

    LONG OpenDevice(CONST_STRPTR devName, ULONG unitNumber, struct IORequest *ioRequest, ULONG flags);
    void CloseDevice(struct IORequest *ioRequest);
    LONG DoIO(struct IORequest *ioRequest);
};

#endif
