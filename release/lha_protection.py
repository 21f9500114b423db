#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Gives an LHA archive's entries the protection bits of the files they were packed from, the way the
Amiga-family systems' own archivers store them: the OS id 'A', the entry's Amiga protection bits (the
low byte, HSPARWED, where r, w, e and d are set to forbid) in the header's attribute byte, and its Unix
mode in a permission header (0x50), which readers on other systems take.
  lha_protection.py ARCHIVE FOLDER
ARCHIVE holds level-2 headers (as jlha writes them); FOLDER is where its paths were packed from. The
archive is rewritten in place; the packed data is kept as it is."""
import os
import stat
import struct
import sys

OS_AMIGA = ord("A")
EXT_COMMON, EXT_FILENAME, EXT_DIRECTORY, EXT_UNIX_MODE = 0x00, 0x01, 0x02, 0x50
# Fixed part of a level-2 header: size, method, packed and original sizes, time, attribute, level,
# the data's CRC, the OS id, then the first extended header's size.
FIXED = struct.Struct("<H5sIIIBBHBH")


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def amiga_protection(mode):
    """The low byte of a file's Amiga protection for a Unix mode: the owner's read, write and execute
    rights, delete going with write; set bits forbid."""
    forbidden = 0
    if not mode & stat.S_IRUSR:
        forbidden |= 0x08
    if not mode & stat.S_IWUSR:
        forbidden |= 0x04 | 0x01
    if not mode & stat.S_IXUSR:
        forbidden |= 0x02
    return forbidden


def read_entries(data):
    entries, offset = [], 0
    while offset < len(data) and data[offset] != 0:
        if offset + FIXED.size > len(data):
            raise ValueError(f"a header cut short at {offset}")
        fields = list(FIXED.unpack_from(data, offset))
        size, method, packed, level = fields[0], fields[1], fields[2], fields[6]
        if level != 2:
            raise ValueError(f"the header at {offset} is of level {level}, not 2")
        extensions, position, next_size = [], offset + FIXED.size, fields[9]
        while next_size:
            if next_size < 3 or position + next_size > offset + size:
                raise ValueError(f"an extended header out of its header at {position}")
            extensions.append((data[position], data[position + 1 : position + next_size - 2]))
            next_size = struct.unpack_from("<H", data, position + next_size - 2)[0]
            position += len(extensions[-1][1]) + 3
        body = data[offset + size : offset + size + packed]
        if len(body) != packed:
            raise ValueError(f"the data of {method.decode('ascii', 'replace')} entry at {offset} cut short")
        entries.append((fields, extensions, body))
        offset += size + packed
    return entries, data[offset:]


def entry_path(extensions):
    names = dict(extensions)
    directory = names.get(EXT_DIRECTORY, b"").replace(b"\xff", b"/")
    return (directory + names.get(EXT_FILENAME, b"")).decode("latin-1").rstrip("/")


def write_entry(fields, extensions, mode):
    fields[5] = amiga_protection(mode)
    fields[8] = OS_AMIGA
    kept = [(kind, value) for kind, value in extensions if kind not in (EXT_COMMON, EXT_UNIX_MODE)]
    # The common header (its CRC zero while the CRC is taken) first, as readers expect it.
    kept = [(EXT_COMMON, b"\0\0")] + kept + [(EXT_UNIX_MODE, struct.pack("<H", mode & 0xFFFF))]
    sizes = [len(value) + 3 for _, value in kept] + [0]
    fields[9] = sizes[0]
    fields[0] = FIXED.size + sum(sizes[:-1])
    if fields[0] > 0xFFFF:
        raise ValueError("a header longer than a level-2 header can be")
    header = bytearray(FIXED.pack(*fields))
    for (kind, value), next_size in zip(kept, sizes[1:]):
        header += bytes([kind]) + value + struct.pack("<H", next_size)
    common = FIXED.size + 1
    header[common : common + 2] = struct.pack("<H", crc16(header))
    return bytes(header)


def main(archive, folder):
    with open(archive, "rb") as stream:
        data = stream.read()
    entries, rest = read_entries(data)
    out = bytearray()
    for fields, extensions, body in entries:
        path = os.path.join(folder, entry_path(extensions))
        out += write_entry(fields, extensions, os.lstat(path).st_mode) + body
    out += rest
    with open(archive + ".new", "wb") as stream:
        stream.write(out)
    os.replace(archive + ".new", archive)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: lha_protection.py ARCHIVE FOLDER")
    try:
        main(sys.argv[1], sys.argv[2])
    except (OSError, ValueError) as error:
        sys.exit(f"lha_protection.py: {sys.argv[1]}: {error}")
