/* SPDX-License-Identifier: MIT */
/* Input events: what input.device passes along its handler chain, with their classes, codes and
 * qualifiers. */
#ifndef DEVICES_INPUTEVENT_H
#define DEVICES_INPUTEVENT_H

#include <exec/types.h>
#include <devices/timer.h>

/* Lays out input events as records linked through ie_NextEvent. The class decides how the code and
   the position union are read; for IECLASS_NEWPOINTERPOS the subclass also says which structure
   ie_addr points to. Qualifiers are single bits, combined with OR. */
struct Screen;

#pragma pack(push, 2)

struct InputEvent
{
    struct InputEvent *ie_NextEvent;
    UBYTE ie_Class;
    UBYTE ie_SubClass;
    UWORD ie_Code;
    UWORD ie_Qualifier;
    /* The members overlap, so only the one that suits the class holds meaning. With 32-bit
       addresses the union starts at offset 10 (4+1+1+2+2); default four-byte alignment would move
       it to 12. */
    union
    {
        struct
        {
            WORD ie_x;
            WORD ie_y;
        } ie_xy;
        APTR ie_addr;
        struct
        {
            UBYTE ie_prev1DownCode;
            UBYTE ie_prev1DownQual;
            UBYTE ie_prev2DownCode;
            UBYTE ie_prev2DownQual;
        } ie_dead;
    } ie_position;
    struct TimeVal ie_TimeStamp;
};

/* A position in pixels on a given screen (IECLASS_NEWPOINTERPOS, IESUBCLASS_PIXEL). */
struct IEPointerPixel
{
    struct Screen *iepp_Screen;
    struct
    {
        WORD X;
        WORD Y;
    } iepp_Position;
};

#pragma pack(pop)

#define IECLASS_NULL 0x00
#define IECLASS_RAWKEY 0x01
#define IECLASS_RAWMOUSE 0x02
#define IECLASS_EVENT 0x03
#define IECLASS_POINTERPOS 0x04
#define IECLASS_NEWPOINTERPOS 0x13

#define IESUBCLASS_COMPATIBLE 0x00
#define IESUBCLASS_PIXEL 0x01
#define IESUBCLASS_TABLET 0x02
#define IESUBCLASS_NEWTABLET 0x03

/* ORed into a key or button code to mark a release: 0x68 pressed becomes 0xE8 released. */
#define IECODE_UP_PREFIX 0x80
#define IECODE_LBUTTON 0x68
#define IECODE_RBUTTON 0x69
#define IECODE_MBUTTON 0x6A
#define IECODE_NOBUTTON 0xFF

#define IEQUALIFIER_LSHIFT 0x0001
#define IEQUALIFIER_RSHIFT 0x0002
#define IEQUALIFIER_CAPSLOCK 0x0004
#define IEQUALIFIER_CONTROL 0x0008
#define IEQUALIFIER_LALT 0x0010
#define IEQUALIFIER_RALT 0x0020
#define IEQUALIFIER_LCOMMAND 0x0040
#define IEQUALIFIER_RCOMMAND 0x0080
#define IEQUALIFIER_NUMERICPAD 0x0100
#define IEQUALIFIER_REPEAT 0x0200
#define IEQUALIFIER_INTERRUPT 0x0400
#define IEQUALIFIER_MULTIBROADCAST 0x0800
#define IEQUALIFIER_MIDBUTTON 0x1000
#define IEQUALIFIER_RBUTTON 0x2000
#define IEQUALIFIER_LEFTBUTTON 0x4000
/* Marks ie_x and ie_y as a movement, not a place. */
#define IEQUALIFIER_RELATIVEMOUSE 0x8000

#endif
