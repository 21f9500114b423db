#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Files the loader must refuse, made from a real executable by breaking one thing each, and a program
that touches memory it was not given: each run ends with return code 20 and one line on standard error
that says what is wrong, and a refused file runs nothing and leaves no trace behind (but for a branch
out of reach, which is known only where the file is placed in the booted machine: its trace is whole).
    bad_executables.py EXECUTABLE EMULATOR LOADER CHECKER    (EMULATOR: its words joined by ";")
The executable is an AmigaOS 4 one (ELF type EXEC) or a MorphOS one (type REL), which its loader takes.
A run that is stopped has its trace and journal checked whole by CHECKER (mivora_check_outputs)."""
import os
import struct
import subprocess
import sys
import tempfile


def sections(data):
    shoff, = struct.unpack_from(">I", data, 32)
    count, = struct.unpack_from(">H", data, 48)
    names_index, = struct.unpack_from(">H", data, 50)
    headers = []
    for i in range(count):
        name, kind, flags, address, offset, size, link, info, align, entsize = struct.unpack_from(
            ">IIIIIIIIII", data, shoff + 40 * i)
        headers.append(dict(index=i, name=name, type=kind, flags=flags, address=address, offset=offset,
                            size=size, link=link, info=info, at=shoff + 40 * i))
    names = headers[names_index]
    for h in headers:
        start = names["offset"] + h["name"]
        h["name"] = data[start:data.index(b"\0", start)].decode()
    return headers


def section(data, name):
    return next(h for h in sections(data) if h["name"] == name)


def patched(data, offset, fmt, value):
    out = bytearray(data)
    struct.pack_into(fmt, out, offset, value)
    return bytes(out)


def symbol_address(data, name):
    symtab = next(h for h in sections(data) if h["type"] == 2)
    strtab = sections(data)[symtab["link"]]
    for at in range(symtab["offset"], symtab["offset"] + symtab["size"], 16):
        name_at, value = struct.unpack_from(">II", data, at)
        start = strtab["offset"] + name_at
        if data[start:data.index(b"\0", start)].decode() == name:
            return value
    raise KeyError(name)


def symbols(data):
    """Each symbol of the file's table: (value, section index)."""
    symtab = next(h for h in sections(data) if h["type"] == 2)
    out = []
    for at in range(symtab["offset"], symtab["offset"] + symtab["size"], 16):
        _, value, _, _, _, shndx = struct.unpack_from(">IIIBBH", data, at)
        out.append((value, shndx))
    return out


def branch_to(data, rela, distance):
    """The file with a branch of `rela` (a REL24 to a symbol of the section it patches, so that the
    distance does not depend on where the loader places sections) made to span `distance` bytes."""
    table = symbols(data)
    for at in range(rela["offset"], rela["offset"] + rela["size"], 12):
        where, info, addend = struct.unpack_from(">IIi", data, at)
        value, shndx = table[info >> 8]
        if info & 0xFF == 10 and shndx == rela["info"]:
            return patched(data, at + 8, ">i", distance - (value - where))
    # A file without such a branch (MorphOS's: its calls are resolved when it is linked): its first
    # relocation made one, to a symbol of that section.
    symbol = next(i for i, (_, shndx) in enumerate(table) if i and shndx == rela["info"])
    where, = struct.unpack_from(">I", data, rela["offset"])
    data = patched(data, rela["offset"] + 4, ">I", (symbol << 8) | 10)
    return patched(data, rela["offset"] + 8, ">i", distance - (table[symbol][0] - where))


def cases(data):
    """(name, file bytes, what the line must say)"""
    text, rela = section(data, ".text"), section(data, ".rela.text")
    first = rela["offset"]
    executable = struct.unpack_from(">H", data, 16)[0] == 2
    yield "empty", b"", "is not an ELF file"
    yield "not ELF", b"#!/bin/sh\necho hello\n" + bytes(64), "is not an ELF file"
    yield "64-bit", patched(data, 4, "B", 2), "is not a 32-bit ELF file"
    yield "little-endian", patched(data, 5, "B", 1), "is little-endian"
    yield "another machine", patched(data, 18, ">H", 3), "is for another machine (ELF machine 3)"
    if executable:
        yield "relocatable", patched(data, 16, ">H", 1), "is of ELF type 1, not an executable"
        yield "entry outside the code", patched(data, 24, ">I", section(data, ".sdata")["address"]), \
            "lies outside its code"
    else:
        yield "executable", patched(data, 16, ">H", 2), "is of ELF type 2, not a relocatable file"
        yield "entry past byte 0", patched(data, 24, ">I", 8), "lies outside its code"
    yield "section larger than the file", patched(data, text["at"] + 20, ">I", len(data)), \
        "section 1 lies outside the file"
    yield "section headers outside", patched(data, 32, ">I", len(data) - 8), "section headers lie outside"
    yield "relocation outside its section", patched(data, first, ">I", text["address"] + text["size"] + 64), \
        "lies outside .text"
    info, = struct.unpack_from(">I", data, first + 4)
    # Each check at its edge: a 4-byte relocation whose last 2 bytes are past its section, a table that
    # names the code as its symbols, branches one word beyond the 32 MiB a branch reaches either way.
    edge = patched(patched(data, first + 4, ">I", (info & ~0xFF) | 1), first, ">I",
                   text["address"] + text["size"] - 2)
    yield "ADDR32 over the section's edge", edge, "(R_PPC_ADDR32 at "
    yield "a .rela whose link is not a symbol table", patched(data, rela["at"] + 24, ">I", text["index"]), \
        ".rela.text names no symbol table"
    yield "a branch just out of reach forward", branch_to(data, rela, 0x2000000), "cannot reach its target"
    yield "a branch just out of reach backward", branch_to(data, rela, -0x2000004), "cannot reach its target"
    yield "unknown relocation", patched(data, first + 4, ">I", (info & ~0xFF) | 0x55), \
        "relocation type 85, which the loader does not know"
    yield "relocation of a missing symbol", patched(data, first + 4, ">I", (0xFFFF << 8) | (info & 0xFF)), \
        "which the file does not have"
    # The sections a relocation section may name run to the last; the relocations of one the program does
    # not load (a debug build's) are left alone, as the -g builds in the executables' table show.
    count = len(sections(data))
    yield "relocating section 0", patched(data, rela["at"] + 28, ">I", 0), \
        "relocates section 0, which the file does not have"
    yield "relocating a section past the last", patched(data, rela["at"] + 28, ">I", count), \
        f"relocates section {count}, which the file does not have"
    # A section to be loaded that has no type, its bytes past the file's end.
    yield "a loaded section of no type", patched(patched(data, text["at"] + 4, ">I", 0), text["at"] + 16, ">I",
                                                 0x7FFF0000), "section 1 is to be loaded but has no type"
    # Each relocation over bytes of its own: the first entry again over the second's bytes, and then
    # over its last byte only (the files themselves relocate words side by side: .got2's, .ctors').
    again = data[:first + 12] + data[first:first + 12] + data[first + 24:]
    yield "a relocation repeated", again, "relocates bytes another relocation does"
    kind = info & 0xFF
    width = 4 if kind in (1, 10) else 2
    first_where, = struct.unpack_from(">I", data, first)
    yield "a relocation over another's last byte", patched(again, first + 12, ">I", first_where + width - 1), \
        "relocates bytes another relocation does"
    # The file's one symbol table, and a second header that names the same (the headers again at the
    # file's end, with one more): refused at once.
    shoff, = struct.unpack_from(">I", data, 32)
    symtab = next(h for h in sections(data) if h["type"] == 2)
    headers = data[shoff:shoff + 40 * count] + data[symtab["at"]:symtab["at"] + 40]
    second = patched(patched(data, 32, ">I", len(data)), 48, ">H", count + 1) + headers
    yield "two symbol tables", second, "has more than one symbol table"
    # Files whose checks pass but which cannot run as they are: code with no bytes in the file, no
    # relocations, an entry between instructions, sections over one another, a span past the loader's.
    yield "code without its bytes", patched(data, text["at"] + 4, ">I", 8), "is code without its bytes in the file"
    unrelocated = data
    for h in sections(data):
        if h["type"] == 4:
            unrelocated = patched(unrelocated, h["at"] + 4, ">I", 1)
    yield "no relocations", unrelocated, "has no relocations"
    if executable:
        entry, = struct.unpack_from(">I", data, 24)
        yield "entry between instructions", patched(data, 24, ">I", entry + 2), "is not on an instruction"
        data_section = next(h for h in sections(data) if h["flags"] & 2 and h["flags"] & 1 and h["size"])
        yield "sections over one another", patched(data, data_section["at"] + 12, ">I", text["address"]), "overlap"
    else:
        spanned = data
        for h in sections(data):
            if h["type"] == 8:
                spanned = patched(spanned, h["at"] + 20, ">I", 16 << 20)
        yield "sections without bytes past the loader's span", spanned, "span more than the loader takes"
    # Cut at every boundary of the file's layout: each header, each section's start and end.
    cuts = {52, struct.unpack_from(">I", data, 32)[0]}
    for h in sections(data):
        if h["type"] not in (0, 8):
            cuts.update((h["offset"], h["offset"] + h["size"]))
    for cut in sorted(c for c in cuts if 0 < c < len(data)):
        yield f"cut at {cut}", data[:cut], ("is not an ELF file" if cut < 52 else "outside the file")


def touching(data, instructions=(0x39200000, 0x91290000)):
    """The program with its main's first instructions replaced: by default a store to address 0
    (li r9,0; stw r9,0(r9))."""
    main = symbol_address(data, "main")
    text = section(data, ".text")
    at = text["offset"] + main - text["address"]
    out = bytearray(data)
    struct.pack_into(">" + "I" * len(instructions), out, at, *instructions)
    return bytes(out)


def main():
    executable, emulator, loader, checker = sys.argv[1:5]
    emulate = [word for word in emulator.split(";") if word]
    # Every run of a program file, contained as the user's are.
    contain = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "contain.sh")]
    data = open(executable, "rb").read()
    passed = failed = 0
    with tempfile.TemporaryDirectory() as work:
        def run(name, content, words):
            path = os.path.join(work, "program")
            with open(path, "wb") as f:
                f.write(content)
            trace, events, error = (os.path.join(work, name) for name in ("trace", "events", "error"))
            for output in (trace, events):
                if os.path.exists(output):
                    os.remove(output)
            env = dict(os.environ, MIVORA_TRACE=trace, MIVORA_EVENTS=events, MIVORA_MACHINE="")
            got = subprocess.run(contain + emulate + [loader, path] + words, env=env, capture_output=True, timeout=60,
                                 stdin=subprocess.DEVNULL)
            return got, os.path.exists(trace)

        def whole(got):
            """What the checker says of the last run's outputs; "" when they are whole."""
            with open(os.path.join(work, "error"), "wb") as f:
                f.write(got.stderr)
            for output in ("trace", "events"):
                open(os.path.join(work, output), "ab").close()
            checked = subprocess.run(emulate + [checker] + [w for output in ("trace", "events", "error")
                                                            for w in (f"--{output}", os.path.join(work, output))],
                                     capture_output=True, timeout=60)
            return "" if checked.returncode == 0 else checked.stderr.decode(errors="replace").strip()

        def check(name, ok, why):
            nonlocal passed, failed
            if ok:
                passed += 1
            else:
                failed += 1
                print(f"FAILED: {name}: {why}")

        for name, content, says in cases(data):
            got, traced = run(name, content, ["X=1", "CLICK"])
            lines = got.stderr.decode(errors="replace").splitlines()
            # A branch's reach is known only where the file is placed, in the booted machine's memory:
            # such a file is refused there, its trace whole and without main.
            placed = "cannot reach its target" in says
            problem = whole(got) if placed else ""
            main = traced and b"# main" in open(os.path.join(work, "trace"), "rb").read()
            check(name, got.returncode == 20 and len(lines) == 1 and lines[0].startswith("Mivora: ") and
                  says in lines[0] and not got.stdout and (traced == placed) and not main and not problem,
                  f"return code {got.returncode}, standard error {lines}, console {got.stdout!r}, "
                  f"trace {'written' if traced else 'none'}{' with main' if main else ''} {problem}")
        # A file past what a 32-bit size holds (sparse: nothing of it is read), refused by its size.
        huge = os.path.join(work, "huge")
        with open(huge, "wb") as f:
            f.truncate(5 << 30)
        got = subprocess.run(contain + emulate + [loader, huge], capture_output=True, timeout=60, stdin=subprocess.DEVNULL)
        check("a file of 5 GiB", got.returncode == 20 and b"is larger than 16 MiB" in got.stderr,
              f"return code {got.returncode}, standard error {got.stderr[:200]!r}")
        os.remove(huge)
        got, traced = run("touching", touching(data), ["CLICK"])
        lines = got.stderr.decode(errors="replace").splitlines()
        problem = whole(got)
        check("a program that touches address 0: its outputs whole", not problem, problem)
        # One line: what the stopped program held is in the trace, not on standard error.
        trace_text = open(os.path.join(work, "trace"), "rb").read() if traced else b""
        check("a program that touches address 0",
              got.returncode == 20 and
              lines == ["Mivora: the program touched 0x0, which is outside the memory it was given"] and
              b"\n# leak: " in trace_text,
              f"return code {got.returncode}, standard error {lines[:3]}")
        # Any fault of its own instructions stops it the same way, with its own line.
        for name, instructions, says in (
                ("an illegal instruction", (0,), "ran an illegal instruction at 0x"),
                ("a trap", (0x7FE00008,), "ran a trap at 0x"),  # tw 31,0,0
                # lis r9,0x7ff0; mtctr r9; bctr
                ("a jump where nothing is", (0x3D207FF0, 0x7D2903A6, 0x4E800420),
                 "jumped to 0x7ff00000, which is outside the memory it was given")):
            got, traced = run(name, touching(data, instructions), ["CLICK"])
            lines = got.stderr.decode(errors="replace").splitlines()
            problem = whole(got)
            check(f"a program that runs {name}",
                  got.returncode == 20 and len(lines) == 1 and lines[0].startswith("Mivora: the program ") and
                  says in lines[0] and not problem,
                  f"return code {got.returncode}, standard error {lines[:3]} {problem}")
    print(f"bad-executables: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
