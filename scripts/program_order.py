#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the static programs' link order: the functions and data a run touches, in the order it first
touches them, from valgrind's lackey traces of runs of the programs (non-PIE, so that the traced
addresses are the files' own).

usage: program_order.py OUTPUT PROGRAM:TRACE...

A function the traces cannot show is added where it runs: the C library picks a string function's
variant by the processor (valgrind's is not the host's), so each variant a processor of today may pick goes beside the one traced;
and valgrind gives a program no vDSO, so the C library's set-up of it goes beside its caller."""
import bisect
import re
import subprocess
import sys

# Run by a static program's start when the kernel maps a vDSO, after _dl_non_dynamic_init's first lines.
VDSO_SETUP = ["_dl_new_object", "_dl_setup_hash", "_dl_add_to_namespace_list", "_dl_lookup_symbol_x",
              "do_lookup_x", "check_match", "_dl_name_match_p", "_dl_lookup_direct"]
VARIANT = re.compile(r"(__[a-z0-9]+?)_(avx|evex|sse)[a-z0-9_]*")
# The variants a processor of today picks (the transactional-memory ones only where that is on).
LIKELY = re.compile(r"_(avx2|avx|evex|avx512)(_|$)(?!.*_rtm$)")


def symbols(program):
    """Every symbol with an address, as (address, size, type, name), sorted."""
    rows = []
    out = subprocess.run(["nm", "-n", "-S", program], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 4:
            rows.append((int(fields[0], 16), int(fields[1], 16), fields[2], fields[3]))
        elif len(fields) == 3 and fields[1] in "tTwW":
            rows.append((int(fields[0], 16), 0, fields[1], fields[2]))
    return sorted(rows)


def touched(program, trace):
    """The program's symbols its trace touches, in the order of their first touch."""
    with open(program, "rb") as elf:
        header = elf.read(18)
    if header[:4] != b"\x7fELF" or header[16] != 2:
        sys.exit(f"{program}: not a program linked at a fixed address (ET_EXEC): its trace's addresses "
                 "are not the file's")
    rows = symbols(program)
    starts = [row[0] for row in rows]
    low, high = rows[0][0], rows[-1][0] + rows[-1][1]
    found = {}
    access = re.compile(r"^(?:I| S| L| M)\s+([0-9a-f]+),")
    with open(trace, errors="replace") as lines:
        for line in lines:
            match = access.match(line)
            if not match:
                continue
            address = int(match.group(1), 16)
            if not low <= address < high:
                continue
            # The symbols that start nearest below the address: a function's code runs to the next
            # symbol, a datum holds only its own size.
            i = bisect.bisect_right(starts, address) - 1
            name = None
            while i >= 0 and starts[i] == starts[bisect.bisect_right(starts, address) - 1]:
                start, size, kind, candidate = rows[i]
                if kind in "tTwW" or start <= address < start + max(size, 1):
                    name = candidate
                    break
                i -= 1
            if name is None:
                continue
            found.setdefault(name, len(found))
    return sorted(found, key=found.get), {row[3] for row in rows}


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    order, present = [], set()
    for pair in sys.argv[2:]:
        program, trace = pair.split(":", 1)
        names, all_names = touched(program, trace)
        present |= all_names
        order += names
    variants = sorted(name for name in present if VARIANT.fullmatch(name))
    written, out = set(), []

    def put(name):
        if name not in written:
            written.add(name)
            out.append(name)

    for name in order:
        put(name)
        base = VARIANT.fullmatch(name)
        if base:
            for variant in variants:
                if VARIANT.fullmatch(variant).group(1) == base.group(1) and LIKELY.search(variant):
                    put(variant)
        if name == "_dl_non_dynamic_init":
            for setup in VDSO_SETUP:
                if setup in present:
                    put(setup)
    with open(sys.argv[1], "w") as output:
        output.write("# The static programs' link order, written by scripts/program-order.sh: what a run\n"
                     "# touches first, together. A name the program no longer has is passed over.\n")
        output.write("\n".join(out) + "\n")
    print(f"{sys.argv[1]}: {len(out)} symbols")


if __name__ == "__main__":
    main()
