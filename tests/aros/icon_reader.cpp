/* SPDX-License-Identifier: MIT */
/*
 * Icon reader: each icon named (without its .info) read by the system's own icon.library, as Workbench
 * reads it, and printed: its type, default tool, gadget size, image depth, a drawer's window and flags,
 * then each of its images as rows of pens ('.' 0, '#' 1, 'o' 2, '+' 3), after a line "NAME normal" or
 * "NAME selected". The icon is freed again with FreeDiskObject.
 *
 *   IconReader NAME=PATH...
 *   drawer: type=drawer tool=- gadget=48x17 depth=2 window=60,40,420,160 flags=0x2/1
 */
#include <dos/dos.h>
#include <exec/types.h>
#include <intuition/intuition.h>
#include <proto/dos.h>
#include <proto/exec.h>
#include <proto/icon.h>
#include <workbench/workbench.h>

#include <stdio.h>
#include <string.h>

struct Library *IconBase;

namespace
{

const char *typeName(UBYTE type)
{
    static const char *const names[] = {"?",       "disk",   "drawer", "tool",   "project",
                                        "garbage", "device", "kick",   "appicon"};
    return type < sizeof names / sizeof names[0] ? names[type] : "?";
}

void printImage(const char *name, const char *state, const struct Image *image)
{
    printf("%s %s\n", name, state);
    if (!image || !image->ImageData)
    {
        printf("(no image)\n");
        return;
    }
    /* The planes, one after another, each row a whole number of 16-bit words; in memory order, each
     * byte's highest bit the leftmost pixel, as the platform lays out planar data whatever the CPU. */
    const UBYTE *bytes = (const UBYTE *)image->ImageData;
    const int rowBytes = (image->Width + 15) / 16 * 2;
    for (int y = 0; y < image->Height; ++y)
    {
        for (int x = 0; x < image->Width; ++x)
        {
            int pen = 0;
            for (int plane = 0; plane < image->Depth; ++plane)
            {
                const UBYTE byte = bytes[(plane * image->Height + y) * rowBytes + x / 8];
                pen |= ((byte >> (7 - x % 8)) & 1) << plane;
            }
            putchar(pen < 4 ? ".#o+"[pen] : '?');
        }
        putchar('\n');
    }
}

} // namespace

int main(int argc, char **argv)
{
    IconBase = OpenLibrary("icon.library", 0);
    if (!IconBase)
    {
        printf("no icon.library\n");
        return RETURN_FAIL;
    }
    int result = RETURN_OK;
    for (int i = 1; i < argc; ++i)
    {
        char name[64];
        const char *path = strchr(argv[i], '=');
        if (!path || (size_t)(path - argv[i]) >= sizeof name)
        {
            printf("usage: IconReader NAME=PATH...\n");
            result = RETURN_FAIL;
            break;
        }
        memcpy(name, argv[i], path - argv[i]);
        name[path - argv[i]] = 0;
        struct DiskObject *icon = GetDiskObject((STRPTR)(path + 1));
        if (!icon)
        {
            printf("%s: GetDiskObject failed, IoErr %ld\n", name, (long)IoErr());
            result = RETURN_FAIL;
            continue;
        }
        const struct Image *normal = (const struct Image *)icon->do_Gadget.GadgetRender;
        printf("%s: type=%s tool=%s gadget=%dx%d depth=%d", name, typeName(icon->do_Type),
               icon->do_DefaultTool ? (const char *)icon->do_DefaultTool : "-", icon->do_Gadget.Width,
               icon->do_Gadget.Height, normal ? normal->Depth : 0);
        if (icon->do_DrawerData)
        {
            const struct NewWindow &window = icon->do_DrawerData->dd_NewWindow;
            printf(" window=%d,%d,%d,%d flags=0x%lx/%u", window.LeftEdge, window.TopEdge, window.Width,
                   window.Height, (unsigned long)icon->do_DrawerData->dd_Flags,
                   (unsigned)icon->do_DrawerData->dd_ViewModes);
        }
        printf("\n");
        printImage(name, "normal", normal);
        printImage(name, "selected", (const struct Image *)icon->do_Gadget.SelectRender);
        FreeDiskObject(icon);
    }
    fflush(stdout);
    CloseLibrary(IconBase);
    return result;
}
