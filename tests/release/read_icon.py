#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads an icon file as the Amiga-family systems' icon.library lays one out (a DiskObject, then its
drawer's window, its images, its default tool, its tool types, its tool window, and a drawer's flags)
and prints what it holds, one line: TYPE WIDTHxHEIGHTxDEPTH TOOL DRAWER-FLAGS; or why it is not one, and
1. Every part must lie inside the file and the file end where its last part ends. With --pictures NAME,
it prints each of its images instead, as rows of pens ('.' 0, '#' 1, 'o' 2, '+' 3), after a line
"NAME normal" or "NAME selected".
  read_icon.py [--pictures NAME] FILE"""
import struct
import sys

TYPES = {1: "disk", 2: "drawer", 3: "tool", 4: "project", 5: "garbage", 6: "device", 7: "kick",
         8: "appicon"}


class Short(Exception):
    pass


PENS = ".#o+"


def rows_of(planes, width, height, depth):
    """An image's pens, row by row, from its planes (plane 0 first, each row whole 16-bit words)."""
    words = (width + 15) // 16
    rows = []
    for y in range(height):
        row = ""
        for x in range(width):
            pen = 0
            for plane in range(depth):
                at = (plane * height + y) * words * 2 + x // 8
                pen |= (planes[at] >> (7 - x % 8) & 1) << plane
            row += PENS[pen] if pen < len(PENS) else "?"
        rows.append(row)
    return rows


def main():
    pictures = None
    if len(sys.argv) == 4 and sys.argv[1] == "--pictures":
        pictures = sys.argv[2]
    data = open(sys.argv[-1], "rb").read()
    at = 0

    def take(size):
        nonlocal at
        if at + size > len(data):
            raise Short(f"ends at {len(data)} bytes, inside a part of {size} at {at}")
        part = data[at:at + size]
        at += size
        return part

    def string():
        (length,) = struct.unpack(">I", take(4))
        text = take(length)
        if length == 0 or text[-1] != 0:
            raise Short(f"a string of {length} bytes without its ending zero")
        return text[:-1].decode("latin-1")

    try:
        magic, version = struct.unpack(">HH", take(4))
        gadget = take(44)
        kind, = struct.unpack(">B", take(2)[:1])
        tool, tool_types, _, _, drawer, tool_window, _ = struct.unpack(">IIiiIII", take(28))
        if magic != 0xE310 or version != 1:
            print(f"not an icon: magic {magic:#06x}, version {version}")
            return 1
        width, height = struct.unpack(">hh", gadget[8:12])
        flags = struct.unpack(">H", gadget[12:14])[0]
        render, select = struct.unpack(">II", gadget[18:26])
        revision = struct.unpack(">I", gadget[40:44])[0] & 0xFF
        if kind not in TYPES:
            print(f"not an icon: type {kind}")
            return 1
        if drawer:
            take(56)
        images = []
        drawn = []
        # The selected image is there when the gadget names one, or says it has one (icon.library's rule).
        for present in (render, select or (flags & 0x0003) == 0x0002):
            if present:
                _, _, w, h, depth, data_present = struct.unpack(">hhhhhI", take(20)[:14])
                if w <= 0 or h <= 0 or not 1 <= depth <= 8 or not data_present:
                    raise Short(f"an image of {w}x{h}x{depth}")
                planes = take(((w + 15) // 16) * 2 * h * depth)
                images.append(f"{w}x{h}x{depth}")
                drawn.append(rows_of(planes, w, h, depth))
        shown_tool = string() if tool else "-"
        if tool_types:
            (size,) = struct.unpack(">I", take(4))
            for _ in range(size // 4 - 1):
                string()
        if tool_window:
            string()
        drawer_flags = "-"
        if drawer and revision >= 1:
            dd_flags, view_modes = struct.unpack(">IH", take(6))
            drawer_flags = f"{dd_flags:#x}/{view_modes}"
        if not images:
            raise Short("no image")
    except Short as short:
        print(f"not an icon: it {short}")
        return 1
    if at != len(data):
        print(f"not an icon: {len(data) - at} bytes after its last part")
        return 1
    if pictures:
        for state, rows in zip(("normal", "selected"), drawn):
            print(pictures, state)
            print("\n".join(rows))
        return 0
    print(f"{TYPES[kind]} {images[0]} {shown_tool} {drawer_flags}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
