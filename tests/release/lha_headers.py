#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Lists what an LHA archive's level-2 headers say of each entry's system and rights, one line each:
PATH OS-ID AMIGA-PROTECTION UNIX-MODE (the protection byte in hex, the mode in octal, '-' for none).
  lha_headers.py ARCHIVE"""
import struct
import sys


def entries(data):
    offset = 0
    while offset < len(data) and data[offset]:
        size, packed, attribute, level, os_id, next_size = struct.unpack_from("<H5xI4x4xBBxxBH", data, offset)
        if level != 2:
            raise ValueError(f"a level-{level} header at {offset}")
        position, names, mode = offset + 26, {}, "-"
        while next_size:
            kind, value = data[position], data[position + 1 : position + next_size - 2]
            if kind in (1, 2):
                names[kind] = value.replace(b"\xff", b"/").decode("latin-1")
            elif kind == 0x50:
                mode = "%o" % struct.unpack("<H", value)[0]
            position += next_size
            next_size = struct.unpack_from("<H", data, position - 2)[0]
        yield names.get(2, "") + names.get(1, ""), chr(os_id) if os_id >= 0x20 else "%d" % os_id, attribute, mode
        offset += size + packed


with open(sys.argv[1], "rb") as stream:
    for path, os_id, attribute, mode in entries(stream.read()):
        print(f"{path} {os_id} 0x{attribute:02x} {mode}")
