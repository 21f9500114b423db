#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the release's Workbench icons, in the icon file format of the Amiga-family systems (a
DiskObject, as <workbench/workbench.h> lays it out, 32-bit big-endian, then what it points to): the same
bytes for AmigaOS 4, MorphOS and AROS.
  make_icons.py DRAWER_ICON READMES_ICON
DRAWER_ICON is the drawer's (Mivora.info, beside the drawer): it opens showing all files, since the
program has no icon of its own. READMES_ICON is the readme's (Mivora.readme.info): a project whose default
tool is the system's text viewer."""
import struct
import sys

WB_DISKMAGIC, WB_DISKVERSION, WB_DISKREVISION = 0xE310, 1, 1
WBDRAWER, WBPROJECT = 2, 4
GFLG_GADGIMAGE, GFLG_GADGHCOMP = 0x0004, 0x0000
GACT_RELVERIFY, GACT_IMMEDIATE = 0x0001, 0x0002
GTYP_BOOLGADGET = 0x0001
NO_ICON_POSITION = 0x80000000
DDFLAGS_SHOWALL, DDVM_BYICON = 0x00000002, 1
# A pointer the file holds only says that what it points to follows.
PRESENT = 1
DEFAULT_TOOL = b"SYS:Utilities/MultiView"

# The picture, a mouse pointer over a button: '.' the background (pen 0), '#' pen 1 (black), 'o' pen 2
# (white), '+' pen 3 (the highlight colour).
PICTURE = [
    "................................",
    "..##............................",
    "..#o#...........................",
    "..#oo#..........................",
    "..#ooo#.........................",
    "..#oooo#........................",
    "..#ooooo#.......................",
    "..#oooooo#......................",
    "..#ooooooo#.....................",
    "..#oooo#####....................",
    "..#oo#oo#.......................",
    "..#o#.#oo#........##########....",
    "..##..#oo#........#++++++++#....",
    "..#....#oo#.......#++++++++#....",
    ".......#oo#.......#++++++++#....",
    "........##........##########....",
    "................................",
]
PENS = {".": 0, "#": 1, "o": 2, "+": 3}
DEPTH = 2


def image_record(width, height):
    """struct Image: its place, size, depth, its data (present), the planes it uses, no next image."""
    return struct.pack(">hhhhhIBBI", 0, 0, width, height, DEPTH, PRESENT, (1 << DEPTH) - 1, 0, 0)


def image_planes(picture):
    """The picture's bit planes, each row a whole number of 16-bit words, plane 0 first."""
    width = len(picture[0])
    words = (width + 15) // 16
    data = b""
    for plane in range(DEPTH):
        for row in picture:
            bits = 0
            for x, cell in enumerate(row):
                if PENS[cell] >> plane & 1:
                    bits |= 1 << (words * 16 - 1 - x)
            data += bits.to_bytes(words * 2, "big")
    return data


def gadget(width, height):
    """struct Gadget, as the icon's: its size, an image for it, the revision in its user data."""
    return struct.pack(">IhhhhHHHIIIIIHI", 0, 0, 0, width, height, GFLG_GADGIMAGE | GFLG_GADGHCOMP,
                       GACT_RELVERIFY | GACT_IMMEDIATE, GTYP_BOOLGADGET, PRESENT, 0, 0, 0, 0, 0,
                       WB_DISKREVISION)


def disk_object(kind, default_tool, drawer_data):
    width, height = len(PICTURE[0]), len(PICTURE)
    head = struct.pack(">HH", WB_DISKMAGIC, WB_DISKVERSION) + gadget(width, height)
    head += struct.pack(">BxIIiiIII", kind, PRESENT if default_tool else 0, 0, NO_ICON_POSITION - 2**32,
                        NO_ICON_POSITION - 2**32, PRESENT if drawer_data else 0, 0, 0)
    assert len(head) == 78, len(head)
    body = b""
    if drawer_data:
        # struct OldDrawerData: the window it opens (a NewWindow), then where its view starts.
        new_window = struct.pack(">hhhhBBIIIIIIIhhHHH", 60, 40, 420, 160, 255, 255, 0, 0, 0, 0, 0, 0, 0,
                                 90, 40, 65535, 65535, 1)
        assert len(new_window) == 48, len(new_window)
        body += new_window + struct.pack(">ii", 0, 0)
    body += image_record(width, height) + image_planes(PICTURE)
    if default_tool:
        body += struct.pack(">I", len(default_tool) + 1) + default_tool + b"\0"
    if drawer_data:
        # The rest of a DrawerData, for an icon of this revision: show all files, as icons.
        body += struct.pack(">IH", DDFLAGS_SHOWALL, DDVM_BYICON)
    return head + body


def main():
    with open(sys.argv[1], "wb") as file:
        file.write(disk_object(WBDRAWER, None, True))
    with open(sys.argv[2], "wb") as file:
        file.write(disk_object(WBPROJECT, DEFAULT_TOOL, False))


if __name__ == "__main__":
    main()
