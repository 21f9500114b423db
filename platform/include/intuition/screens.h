/* SPDX-License-Identifier: MIT */
/* A screen, as far as a program reads one here: its place, its size and where the pointer is on it
 * (MouseX and MouseY, relative to its top-left corner). Only the leading fields are declared; programs
 * are handed screens by Intuition, never make or copy them. */
#ifndef INTUITION_SCREENS_H
#define INTUITION_SCREENS_H

#include <exec/types.h>

struct Window;

#pragma pack(push, 2)

struct Screen
{
    struct Screen *NextScreen;
    struct Window *FirstWindow;
    WORD LeftEdge;
    WORD TopEdge;
    WORD Width;
    WORD Height;
    WORD MouseY;
    WORD MouseX;
    UWORD Flags;
    UBYTE *Title;
    UBYTE *DefaultTitle;
};

#pragma pack(pop)

#define PUBLICSCREEN 0x0002
#define WBENCHSCREEN 0x0001

#endif
