#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Program files made from a real executable by random mutations (bytes of its headers, section table,
relocations, symbols and code changed, cut or grown), each run through the loader for SECONDS: whatever a
file does, the host must not crash. A run may end with any return code from 0 to 20, with its one line,
or, once its main has returned (the trace's `# main returned`) and the machine has shut down (the trace's
last line `# shutdown: ...`), with any code up to 255 (a changed file may return what it likes: its main,
and on MorphOS its own start-up's ENTRY after main, which returns the code), or be stopped by the time it
is allowed (a file that loops); a signal of the host's, qemu's report of one, another code past 20, a run
its time allowed (MIVORA_TIME_LIMIT=2) did not end, or outputs not whole is a finding, left in FINDINGS
with the seed and case that make it again.
    mutated_files.py EXECUTABLE EMULATOR LOADER CHECKER SECONDS FINDINGS [SEED [CASE]]
(EMULATOR: its words joined by ';'.) The seed is printed; case N of seed S is the same on every run."""
import os
import random
import struct
import subprocess
import sys
import tempfile
import time


def mutate(data, rng):
    """One to four changes, each where a loader looks: the ELF header, the section headers, a section's
    bytes (relocations, symbols, code), or the file's length."""
    out = bytearray(data)
    shoff, = struct.unpack_from(">I", data, 32)
    count, = struct.unpack_from(">H", data, 48)
    for _ in range(rng.randint(1, 4)):
        kind = rng.randrange(6)
        if kind == 0:
            at = rng.randrange(52)
        elif kind in (1, 2) and count:
            at = shoff + 40 * rng.randrange(count) + 4 * rng.randrange(10)
        else:
            at = rng.randrange(len(out))
        if kind == 5:
            if rng.randrange(2) and len(out) > 1:
                del out[rng.randrange(1, len(out)):]
            else:
                out += bytes(rng.randrange(256) for _ in range(rng.randrange(1, 64)))
            continue
        width = rng.choice((1, 2, 4))
        at = min(at, len(out) - width)
        if at < 0:
            continue
        # The bytes there with one bit flipped, or a value that checks trip over.
        flipped = int.from_bytes(out[at:at + width], "big") ^ (1 << rng.randrange(8 * width))
        value = rng.choice((0, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 1, rng.getrandbits(32), flipped))
        out[at:at + width] = (value & ((1 << (8 * width)) - 1)).to_bytes(width, "big")
    return bytes(out)


def own_code(trace, code):
    """Whether a return code is the program's own: its main returned, the machine shut down whole after it
    (the trace's last line), and the host can carry the code (0 to 255)."""
    return b"\n# main returned " in trace and trace.rstrip(b"\n").rsplit(b"\n", 1)[-1].startswith(
        b"# shutdown: ") and 0 <= code <= 255


# The judge, held to traces it must tell apart: a shutdown after main, a stop, a trace cut after main.
WHOLE = b"# boot simulated\n# main MorphOS\n# main returned 21\n# pointer 1,1\n# shutdown: 0 leaks, 0 misuses\n"
JUDGED = [
    (WHOLE, 21, True),
    (WHOLE, 255, True),
    (WHOLE, 256, False),
    (WHOLE.replace(b"# main returned 21\n", b""), 21, False),
    (b"# boot simulated\n# main MorphOS\n# main returned 21\n# stop: the program touched 0x0\n", 21, False),
    (b"# boot simulated\n# main MorphOS\n# main returned 21\n", 21, False),
]


def main():
    executable, emulator, loader, checker, seconds, findings = sys.argv[1:7]
    seed = int(sys.argv[7]) if len(sys.argv) > 7 else int(time.time())
    only = int(sys.argv[8]) if len(sys.argv) > 8 else None
    emulate = [word for word in emulator.split(";") if word]
    # Every run of a program file, contained as the user's are.
    contain = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "contain.sh")]
    data = open(executable, "rb").read()
    for trace, code, expected in JUDGED:
        if own_code(trace, code) != expected:
            print(f"FAILED: the judge of a program's own code takes {code} after {trace[-40:]!r} for "
                  f"{'not ' if expected else ''}the program's")
            return 1
    name = os.path.basename(os.path.dirname(executable))
    print(f"mutated-files: {name}: seed {seed}")
    runs = ended = stopped = found = 0
    deadline = time.monotonic() + float(seconds)
    with tempfile.TemporaryDirectory() as work:
        program, trace, events = (os.path.join(work, n) for n in ("program", "trace", "events"))
        case = only if only is not None else 0
        while (only is not None and case == only) or (only is None and time.monotonic() < deadline):
            rng = random.Random(seed * 1000003 + case)
            content = mutate(data, rng)
            with open(program, "wb") as f:
                f.write(content)
            for path in (trace, events):
                if os.path.exists(path):
                    os.remove(path)
            words = rng.choice((["X=1", "CLICK"], ["UNSELECT", "DOUBLECLICK"], []))
            env = dict(os.environ, MIVORA_TRACE=trace, MIVORA_EVENTS=events, MIVORA_TIME_LIMIT="2",
                       MIVORA_MACHINE="selected=Work:Docs/A icon=Work:Docs/B")
            runs += 1
            try:
                got = subprocess.run(contain + emulate + [loader, program] + words, env=env, capture_output=True,
                                     timeout=30, stdin=subprocess.DEVNULL)
            except subprocess.TimeoutExpired:
                got = None
            problem = ""
            if got is None:
                problem = "not ended within 30 seconds, though it is allowed 2 (MIVORA_TIME_LIMIT)"
            else:
                error = got.stderr.decode(errors="replace")
                stopped += "MIVORA_TIME_LIMIT" in error
                text = open(trace, "rb").read() if os.path.exists(trace) else b""
                own = own_code(text, got.returncode)
                if got.returncode < 0 or (got.returncode > 20 and not own) or "qemu: uncaught" in error:
                    problem = f"return code {got.returncode}, standard error {error.splitlines()[:3]}"
                elif os.path.exists(trace):
                    # The host ended the run itself: its outputs are whole.
                    with open(os.path.join(work, "error"), "wb") as f:
                        f.write(got.stderr)
                    open(events, "ab").close()
                    checked = subprocess.run(emulate + [checker, "--trace", trace, "--events", events, "--error",
                                                        os.path.join(work, "error")], capture_output=True,
                                             timeout=60)
                    if checked.returncode != 0:
                        problem = checked.stderr.decode(errors="replace").strip()
            if problem:
                found += 1
                os.makedirs(findings, exist_ok=True)
                kept = os.path.join(findings, f"{name}-{seed}-{case}")
                with open(kept, "wb") as f:
                    f.write(content)
                print(f"FAILED: case {case}: {problem}")
                print(f"    the file: {kept}; again: {sys.argv[0]} {' '.join(sys.argv[1:7])} {seed} {case}")
            elif got is not None and got.returncode == 0:
                ended += 1
            case += 1
    print(f"mutated-files: {name}: {runs - found} passed, {found} failed ({runs} mutated files of seed {seed}: "
          f"{ended} ran to 0, {runs - ended - found} refused or stopped with their line, "
          f"{stopped} of them stopped by the time allowed)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
