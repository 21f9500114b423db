#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the release's Workbench icons, in the icon file format of the Amiga-family systems (a
DiskObject, as <workbench/workbench.h> lays it out, 32-bit big-endian, then what it points to): the same
bytes for AmigaOS 4, MorphOS and AROS.
  make_icons.py DRAWER_ICON READMES_ICON
  make_icons.py --pictures          what each icon shows, as rows of pens
DRAWER_ICON is the drawer's (Mivora.info, beside the drawer): it opens showing all files, since the
program has no icon of its own. READMES_ICON is the readme's (Mivora.readme.info): a project whose default
tool is the system's text viewer."""
import struct
import sys

WB_DISKMAGIC, WB_DISKVERSION, WB_DISKREVISION = 0xE310, 1, 1
WBDRAWER, WBPROJECT = 2, 4
GFLG_GADGIMAGE, GFLG_GADGHIMAGE = 0x0004, 0x0002
GACT_RELVERIFY, GACT_IMMEDIATE = 0x0001, 0x0002
GTYP_BOOLGADGET = 0x0001
NO_ICON_POSITION = 0x80000000
DDFLAGS_SHOWALL, DDVM_BYICON = 0x00000002, 1
# A pointer the file holds only says that what it points to follows.
PRESENT = 1
DEFAULT_TOOL = b"SYS:Utilities/MultiView"
# The window the drawer opens: left, top, width, height.
DRAWER_WINDOW = (60, 40, 420, 160)

# The pictures, in the four pens of the Workbench's palette (2.0 and later): '.' pen 0 (grey, the
# background), '#' pen 1 (black), 'o' pen 2 (white), '+' pen 3 (blue). Each icon has a picture of its own
# for when it is selected, rather than the complement of the other. The drawer, a cabinet's drawer with its
# handle, and pulled open when selected; the readme, a page of text with a corner folded, blue when
# selected, the mouse pointer in the corner as the tool's mark.
DRAWER = [
    "................................................",
    "..oooooooooooooooooooooooooooooooooooooooooooo#.",
    "..o.........................................o##.",
    "..o.++++++++++++++++++++++++++++++++++++++++o##.",
    "..o.+......................................+o##.",
    "..o.+......................................+o##.",
    "..o.+.................oooooooo.............+o##.",
    "..o.+.................o######o.............+o##.",
    "..o.+.................o#....#o.............+o##.",
    "..o.+.................oooooooo.............+o##.",
    "..o.+......................................+o##.",
    "..o.+......................................+o##.",
    "..o.++++++++++++++++++++++++++++++++++++++++o##.",
    "..o.........................................o##.",
    "..o##########################################.#.",
    "...##########################################...",
    "................................................",
]
DRAWER_OPEN = [
    "................................................",
    "..oooooooooooooooooooooooooooooooooooooooooooo#.",
    "..o#########################################o##.",
    "..o#########################################o##.",
    "..o#########################################o##.",
    "oooooooooooooooooooooooooooooooooooooooooooooo#.",
    "o.++++++++++++++++++++++++++++++++++++++++++o##.",
    "o.+.....................oooooooo...........+o##.",
    "o.+.....................o######o...........+o##.",
    "o.+.....................o#....#o...........+o##.",
    "o.+.....................oooooooo...........+o##.",
    "o.+........................................+o##.",
    "o.++++++++++++++++++++++++++++++++++++++++++o##.",
    "o...........................................o##.",
    "o############################################.#.",
    ".############################################...",
    "................................................",
]
PAGE = [
    "................................",
    "....#################...........",
    "....#ooooooooooooooo##..........",
    "....#ooooooooooooooo#o#.........",
    "....#ooooooooooooooo#oo#........",
    "....#ooooooooooooooo#####.......",
    "....#ooooooooooooooooooo#.......",
    "....#o#####o#######ooooo#.......",
    "....#ooooooooooooooooooo#.......",
    "....#o#######o#####ooooo#.......",
    "....#ooooooooooooooooooo#.......",
    "....#o####o#########oooo#.......",
    "....#ooooooooooooooooooo#.......",
    "....#o########o######ooo#.......",
    "....#ooooooooooooooooooo#.......",
    "....#o######o#######oooo#.#.....",
    "....#ooooooooooooooooooo#.##....",
    "....#o#########o####oooo#.#o#...",
    "....#ooooooooooooooooooo#.#oo#..",
    "....#o#####o#######ooooo#.#ooo#.",
    "....#ooooooooooooooooooo#.#o##..",
    "....#ooooooooooooooooooo#.##.#..",
    "....#####################.......",
    "................................",
]
PAGE_SELECTED = [
    "................................",
    "....#################...........",
    "....#+++++++++++++++##..........",
    "....#+++++++++++++++#+#.........",
    "....#+++++++++++++++#++#........",
    "....#+++++++++++++++#####.......",
    "....#+++++++++++++++++++#.......",
    "....#+#####+#######+++++#.......",
    "....#+++++++++++++++++++#.......",
    "....#+#######+#####+++++#.......",
    "....#+++++++++++++++++++#.......",
    "....#+####+#########++++#.......",
    "....#+++++++++++++++++++#.......",
    "....#+########+######+++#.......",
    "....#+++++++++++++++++++#.......",
    "....#+######+#######++++#.#.....",
    "....#+++++++++++++++++++#.##....",
    "....#+#########+####++++#.#o#...",
    "....#+++++++++++++++++++#.#oo#..",
    "....#+#####+#######+++++#.#ooo#.",
    "....#+++++++++++++++++++#.#o##..",
    "....#+++++++++++++++++++#.##.#..",
    "....#####################.......",
    "................................",
]
ICONS = {"drawer": (DRAWER, DRAWER_OPEN), "readme": (PAGE, PAGE_SELECTED)}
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
    """struct Gadget, as the icon's: its size, an image for it and one for when it is selected, the
    revision in its user data."""
    return struct.pack(">IhhhhHHHIIIIIHI", 0, 0, 0, width, height, GFLG_GADGIMAGE | GFLG_GADGHIMAGE,
                       GACT_RELVERIFY | GACT_IMMEDIATE, GTYP_BOOLGADGET, PRESENT, PRESENT, 0, 0, 0, 0,
                       WB_DISKREVISION)


def disk_object(kind, pictures, default_tool, drawer_data):
    picture, selected = pictures
    width, height = len(picture[0]), len(picture)
    assert all(len(row) == width for row in picture + selected) and len(selected) == height
    head = struct.pack(">HH", WB_DISKMAGIC, WB_DISKVERSION) + gadget(width, height)
    head += struct.pack(">BxIIiiIII", kind, PRESENT if default_tool else 0, 0, NO_ICON_POSITION - 2**32,
                        NO_ICON_POSITION - 2**32, PRESENT if drawer_data else 0, 0, 0)
    assert len(head) == 78, len(head)
    body = b""
    if drawer_data:
        # struct OldDrawerData: the window it opens (a NewWindow), then where its view starts.
        new_window = struct.pack(">hhhhBBIIIIIIIhhHHH", *DRAWER_WINDOW, 255, 255, 0, 0, 0, 0, 0, 0, 0,
                                 90, 40, 65535, 65535, 1)
        assert len(new_window) == 48, len(new_window)
        body += new_window + struct.pack(">ii", 0, 0)
    for image in (picture, selected):
        body += image_record(width, height) + image_planes(image)
    if default_tool:
        body += struct.pack(">I", len(default_tool) + 1) + default_tool + b"\0"
    if drawer_data:
        # The rest of a DrawerData, for an icon of this revision: show all files, as icons.
        body += struct.pack(">IH", DDFLAGS_SHOWALL, DDVM_BYICON)
    return head + body


def main():
    if sys.argv[1:] == ["--pictures"]:
        # What each icon is meant to show, as a reader prints it: its name, then each image's rows.
        for name, pictures in ICONS.items():
            for state, rows in zip(("normal", "selected"), pictures):
                print(name, state)
                print("\n".join(rows))
        return
    with open(sys.argv[1], "wb") as file:
        file.write(disk_object(WBDRAWER, ICONS["drawer"], None, True))
    with open(sys.argv[2], "wb") as file:
        file.write(disk_object(WBPROJECT, ICONS["readme"], DEFAULT_TOOL, False))


if __name__ == "__main__":
    main()
