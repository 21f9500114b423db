/* SPDX-License-Identifier: MIT */
/* Workbench: icon types, the tags of WorkbenchControl (WBCTRLA_) and of ChangeWorkbenchSelection
 * (WBSELA_), and the message a selection hook receives for each icon. */
#ifndef WORKBENCH_WORKBENCH_H
#define WORKBENCH_WORKBENCH_H

#include <exec/types.h>
#include <dos/dos.h>
#include <utility/tagitem.h>

struct Window;

#define WBDISK 1
#define WBDRAWER 2
#define WBTOOL 3
#define WBPROJECT 4
#define WBGARBAGE 5
#define WBDEVICE 6
#define WBKICK 7
#define WBAPPICON 8

#define WBA_Dummy (TAG_USER + 0xA000)

/* WorkbenchControl: the list of selected icons (ln_Name their full path names), and its hand-back. */
#define WBCTRLA_GetSelectedIconList (WBA_Dummy + 0x24)
#define WBCTRLA_FreeSelectedIconList (WBA_Dummy + 0x25)
/* ChangeWorkbenchSelection: the hook's message names each icon by its full path name. */
#define WBSELA_GetFullName (WBA_Dummy + 0x6A)
/* WorkbenchControl: icons with no file behind them count too. */
#define WBCTRLA_AllowLoneIcons (WBA_Dummy + 0x6B)

#pragma pack(push, 2)

struct IconSelectMsg
{
    ULONG ism_Length;
    BPTR ism_Drawer;
    STRPTR ism_Name;
    UWORD ism_Type;
    BOOL ism_Selected;
    struct TagItem *ism_Tags;
    struct Window *ism_DrawerWindow;
    struct Window *ism_ParentWindow;
    WORD ism_Left;
    WORD ism_Top;
    WORD ism_Width;
    WORD ism_Height;
};

#pragma pack(pop)

/* What a selection hook answers for an icon. */
#define ISMACTION_Unselect 0
#define ISMACTION_Select 1
#define ISMACTION_Ignore 2
#define ISMACTION_Stop 3

#endif
