#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The model held to AROS on generated cases.

    differential.py generate SEED CASE LINES MOVES DIR   the cases of SEED (CASE 0: all, else that one
                                                       alone) and the files AROS runs them from
    differential.py compare DIR BUILD                   what AROS reported, against the model

From a seed, it makes command lines (words in any case, `=`, blanks and tabs, quotes and their escapes,
signs, leading zeros, numbers past 32 and 64 bits, empty values, positional values, repeated and unknown
keywords, `?` anywhere, `;`, long lines, bytes past 127), each one a case: AROS's ReadArgs parses it (our
probe, tests/aros/readargs_probe.cpp, with RDAF_NOPROMPT and without), and the tool inside AROS takes
it as its answer to `?`, the observer watching; then moves and clicks on public screens of five sizes,
each from a pointer placed first. The model runs the same: the probe built for the hosted machine, and
the MorphOS program with the same screen, pointer and words. Each case must end the same on both (the
probe's lines; console, return code, pointer, each press and release with its position, and
DoubleClick's verdict on each press after the first), or be a difference named in NAMED below, each with
its reason: a case that differs otherwise is a failure, printed with the command that runs it alone.
"""
import concurrent.futures
import json
import os
import random
import re
import subprocess
import sys
import tempfile

TEMPLATE = b"X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S: "
KEYWORDS = ["X", "Y", "CLICK", "DOUBLECLICK", "UNSELECT"]
# The screen the command lines run on, of the Workbench's size, and those of the moves: public screens of
# the observer's own, without title bar or gadgets (a click on the Workbench screen's depth gadget sends
# it behind, which the model, with no gadgets, does not), in sizes AROS's hosted display takes as they are.
LINES_SCREEN = (800, 600)
SIZES = [(320, 240), (640, 480), (1024, 768), (1280, 1024), (1920, 1080)]

# Where AROS and the model part, each kind with its reason (docs/platforms.md has the table): a case that
# differs is counted under the first kind whose test holds for it.
NAMED = {
    "signed-byte": "AROS's test for a `?` at the line's end reads a byte 0xFF as the end of the line (a signed "
    "character compared with EOF); the model reads it as the character it is",
    "shell-256": "AROS's ReadArgs reads the first 256 characters of a shell's command line and drops the rest; "
    "the model's command line holds 4095",
}


def variant(rng, keyword):
    """A keyword in any case."""
    choice = rng.random()
    if choice < 0.5:
        return keyword
    if choice < 0.7:
        return keyword.lower()
    return "".join(c.upper() if rng.random() < 0.5 else c.lower() for c in keyword)


def number(rng):
    """A number as a user might type one: small, signed, with leading zeros, at the edges of 16 and 32
    bits, past 32 and 64 bits."""
    kind = rng.random()
    if kind < 0.45:
        value = str(rng.randrange(0, 2000))
    elif kind < 0.55:
        value = "-" + str(rng.randrange(0, 40000))
    elif kind < 0.6:
        value = "+" + str(rng.randrange(0, 2000))
    elif kind < 0.65:
        value = "0" * rng.randrange(1, 4) + str(rng.randrange(0, 1000))
    elif kind < 0.85:
        value = str(rng.choice([32767, 32768, 65535, 65536, 65636, 2147483647, 2147483648, 4294967295,
                                4294967296, 4294967396, 2**63, 2**64 + 100, 10**30 + rng.randrange(1000)]))
        if rng.random() < 0.2:
            value = "-" + value
    else:
        value = rng.choice(["", "-", "+", "1e3", "0x10", "12abc", "1.5", "--3", "+-3", "\xd9\xa1\xd9\xa2", "3 4", "7*"])
    return value


def unknown(rng):
    """A word that is no keyword, some with bytes past 127."""
    if rng.random() < 0.2:
        return "".join(chr(rng.randrange(0x80, 0x100)) for _ in range(rng.randrange(1, 5)))
    return rng.choice(["Z", "XY", "CLICKS", "MOVE", "DOUBLE", "UN", "CLIC", "X/N", "click/s", "help", "é", "X\xe9",
                       "\r", "a;b", "*", "**"])


def quoted(rng):
    """A quoted text: a number, a keyword, blanks, the escapes, or a quote left open."""
    body = rng.choice([number(rng), rng.choice(KEYWORDS), "a b", "", "?", "*\"", "**", "*n", "*e", "x*", " 12"])
    return '"' + body + ('"' if rng.random() < 0.9 else "")


def value_form(rng, keyword, value):
    """A keyword with its value in one of the forms a user writes."""
    return rng.choice(["{k}={v}", "{k}={v}", "{k} {v}", "{k} = {v}", "{k}= {v}", "{k} ={v}", "{k}=={v}",
                       "{k}={v}", "{k}\t{v}"]).format(k=keyword, v=value)


def token(rng):
    """One word of a command line."""
    kind = rng.random()
    if kind < 0.35:
        key = rng.choice(["X", "Y"])
        value = quoted(rng) if rng.random() < 0.1 else number(rng)
        return value_form(rng, variant(rng, key), value)
    if kind < 0.6:
        switch = variant(rng, rng.choice(["CLICK", "DOUBLECLICK", "UNSELECT"]))
        return switch + rng.choice(["", "", "", "", "=", "=1", "==", " ="])
    if kind < 0.7:
        return number(rng)
    if kind < 0.77:
        return unknown(rng)
    if kind < 0.82:
        return quoted(rng)
    if kind < 0.88:
        return rng.choice(["=", "==", "?", "?", ";", "; a comment", "X=", "Y=", "X=?", "?X", "X?"])
    return variant(rng, rng.choice(["X", "Y"]))


def separator(rng):
    return rng.choice([" ", " ", " ", "  ", "\t", " \t ", ""])


def generated_line(rng):
    words = [token(rng) for _ in range(rng.randrange(0, 8))]
    line = separator(rng) if rng.random() < 0.1 else ""
    for word in words:
        line += word + separator(rng)
    if rng.random() < 0.1:
        line = line.rstrip() + rng.choice([" ?", " ?", "  ?  ", "\t?", "?"])
    if rng.random() < 0.03:
        # A long line: words far apart.
        pad = rng.choice([300, 1000, 4095, 4096, 6000])
        line = line + " " * pad + rng.choice(["CLICK", "X=7", "", "?"])
    return line


FAULTS = ["number", "no value", "repeated", "stray =", "open quote", "unknown", "positional", "question",
          "quoted keyword", "switch =", "comment", "high byte", "long"]


def faulty_line(rng, fault):
    """A good line with one fault in it."""
    x, y = rng.randrange(0, 800), rng.randrange(0, 600)
    words = ["X=%d" % x, "Y=%d" % y] + rng.sample(["CLICK", "DOUBLECLICK", "UNSELECT"], rng.randrange(0, 3))
    rng.shuffle(words)
    at = rng.randrange(len(words) + 1)
    if fault == "number":
        words[words.index("X=%d" % x)] = "X=" + rng.choice(["10O", "", "-", "4294967396", "1e2", "0x20", "12abc"])
    elif fault == "no value":
        words.append(rng.choice(["X", "Y=", "X =", "X= "]))
    elif fault == "repeated":
        words.insert(at, rng.choice(["X=1", "Y=2", "CLICK", "x 3"]))
    elif fault == "stray =":
        words.insert(at, rng.choice(["=", "==", "= 5"]))
    elif fault == "open quote":
        words.append(rng.choice(['"5', 'X="5', '"CLICK']))
    elif fault == "unknown":
        words.insert(at, rng.choice(["Z=1", "CLICKS", "MOVE", "xy"]))
    elif fault == "positional":
        words.insert(at, str(rng.randrange(0, 900)))
    elif fault == "question":
        words.insert(at, "?")
    elif fault == "quoted keyword":
        words.insert(at, rng.choice(['"CLICK"', '"X"=5', '"X" 5']))
    elif fault == "switch =":
        words.insert(at, rng.choice(["CLICK=", "DOUBLECLICK=1", "UNSELECT = "]))
    elif fault == "comment":
        words.insert(at, "; " + rng.choice(["CLICK", "X=1", "the rest"]))
    elif fault == "high byte":
        words.insert(at, "".join(chr(rng.randrange(0x80, 0x100)) for _ in range(3)))
    else:
        words.insert(at, " " * rng.choice([4095, 4096, 5000]))
    return " ".join(words)


def move_words(rng, width, height):
    """A move and clicks, with coordinates inside, at and past the screen's edges, negative, past a WORD
    and past 32 bits, an axis left out."""

    def coordinate(size):
        kind = rng.random()
        if kind < 0.5:
            return str(rng.randrange(0, size))
        if kind < 0.7:
            return str(rng.choice([0, 1, size - 2, size - 1, size, size + 1]))
        if kind < 0.8:
            return str(rng.choice([-1, -2, -5, -32768, -2147483648]))
        if kind < 0.9:
            return str(rng.choice([32767, 32768, 40000, 65535, 65536, 65536 + rng.randrange(size), 70000]))
        return str(rng.choice([4294967296 + rng.randrange(size), 4294967295, 2147483648, 2**33 + 17]))

    words = []
    if rng.random() < 0.9:
        words.append("X=" + coordinate(width))
    if rng.random() < 0.9:
        words.append("Y=" + coordinate(height))
    words += rng.choice([[], ["CLICK"], ["CLICK"], ["DOUBLECLICK"], ["CLICK", "DOUBLECLICK"], ["UNSELECT", "CLICK"]])
    rng.shuffle(words)
    return " ".join(words)


def make_cases(seed, lines, moves):
    """Every case of the seed, in order: command lines, the lines with one fault each, moves per screen,
    and the long command lines that AROS's shell cuts."""
    rng = random.Random(seed)
    cases = []
    for _ in range(lines):
        cases.append({"kind": "line", "line": generated_line(rng), "pointer": [rng.randrange(800), rng.randrange(600)]})
    for i in range(151):
        cases.append({"kind": "line", "line": faulty_line(rng, FAULTS[i % len(FAULTS)]),
                      "pointer": [rng.randrange(800), rng.randrange(600)]})
    for width, height in SIZES:
        for _ in range(moves // len(SIZES) + 1):
            cases.append({"kind": "move", "screen": [width, height],
                          "pointer": [rng.randrange(width), rng.randrange(height)],
                          "words": move_words(rng, width, height)})
    # Past AROS's 256 characters: a number with leading zeros that runs over them, and a click after it.
    for zeros in (240, 300):
        cases.append({"kind": "shell", "words": "Y=%d X=%s%d CLICK" % (rng.randrange(600), "0" * zeros, rng.randrange(800)),
                      "pointer": [rng.randrange(800), rng.randrange(600)]})
    return cases


def generate(seed, case, lines, moves, directory):
    cases = make_cases(seed, lines, moves)
    numbers = list(range(1, len(cases) + 1)) if case == 0 else [case]
    t = os.path.join(directory, "t")
    os.makedirs(os.path.join(t, "a"))
    os.makedirs(os.path.join(t, "o"))
    probe_lines = []
    observer = []
    stage = None  # the Workbench, where the observer starts
    for n in numbers:
        c = cases[n - 1]
        screen = tuple(c.get("screen", LINES_SCREEN))
        if screen != stage:
            observer.append("screen %dx%d" % screen)
            stage = screen
        observer.append("pointer %d,%d" % tuple(c["pointer"]))
        if c["kind"] == "line":
            probe_lines.append(c["line"].encode("latin-1") + b"\n")
            with open(os.path.join(t, "a", str(n)), "wb") as answer:
                answer.write(c["line"].encode("latin-1") + b"\n")
            observer.append("SYS:t/Mivora >SYS:t/o/%d <SYS:t/a/%d ?" % (n, n))
        else:
            observer.append("SYS:t/Mivora >SYS:t/o/%d %s" % (n, c["words"]))
    with open(os.path.join(t, "lines"), "wb") as out:
        out.writelines(probe_lines)
    with open(os.path.join(t, "cases"), "w", encoding="latin-1") as out:
        out.write("\n".join(observer) + "\n")
    with open(os.path.join(directory, "cases.json"), "w") as out:
        json.dump({"seed": seed, "numbers": numbers, "cases": [cases[n - 1] for n in numbers],
                   "observer": observer}, out)


def aros_buttons(text):
    """`down@3,4 up@3,4 down@3,4:double ...` as (down, x, y, verdict) tuples."""
    presses = []
    for entry in text.split():
        match = re.fullmatch(r"(down|up)@(-?\d+),(-?\d+)(?::(\w+))?", entry)
        if match:
            presses.append((match.group(1), int(match.group(2)), int(match.group(3)), match.group(4) or ""))
    return presses


def model_run(build, screen, pointer, words, answer):
    """The MorphOS program on the model: its console, return code, pointer, and each press and release
    with its position, a press after the run's first with its verdict."""
    with tempfile.TemporaryDirectory() as work:
        trace, events = os.path.join(work, "trace"), os.path.join(work, "events")
        env = dict(os.environ, MIVORA_MACHINE="screen=%dx%d pointer=%d,%d" % (screen[0], screen[1], pointer[0], pointer[1]),
                   MIVORA_TRACE=trace, MIVORA_EVENTS=events)
        run = subprocess.run([os.path.join(build, "morphos", "Mivora")] + words, input=answer,
                             capture_output=True, env=env, timeout=60)
        error = os.path.join(work, "error")
        with open(error, "wb") as f:
            f.write(run.stderr)
        whole = subprocess.run([os.path.join(build, "mivora_check_outputs"), "--trace", trace, "--events", events,
                                "--error", error], capture_output=True)
        with open(trace, "rb") as f:
            trace_lines = f.read().decode("latin-1").splitlines()
        with open(events, "rb") as f:
            event_lines = f.read().decode("latin-1").splitlines()
    where = "unread"
    presses = [line for line in trace_lines if line.startswith("# press ")]
    for line in trace_lines:
        if line.startswith("# pointer "):
            where = line[len("# pointer "):]
    buttons = []
    pressed = 0
    for line in event_lines:
        code = re.search(r" code=0x([0-9A-F]{4}) ", line)
        if " class=0x02 " not in line or not code:
            continue
        if code.group(1) == "0068":
            x, y, verdict = re.fullmatch(r"# press (-?\d+),(-?\d+) (\w+)", presses[pressed]).groups()
            buttons.append(("down", int(x), int(y), verdict if pressed else ""))
            pressed += 1
        elif code.group(1) == "00E8":
            last = buttons[-1] if buttons else ("up", 0, 0, "")
            buttons.append(("up", last[1], last[2], ""))
    problem = b"" if whole.returncode == 0 else b" (outputs not whole: " + whole.stdout + whole.stderr + b")"
    return {"console": run.stdout, "rc": run.returncode, "pointer": where, "buttons": buttons,
            "error": run.stderr + problem}


RUN_KEYS = ("console", "rc", "pointer", "buttons", "error")


def same(theirs, ours):
    return all(theirs[k] == ours[k] for k in RUN_KEYS)


def shown_run(r):
    return "rc %d pointer %s buttons [%s] console %r%s" % (
        r["rc"], r["pointer"], shown_buttons(r["buttons"]), r["console"][:200],
        " standard error %r" % r["error"][:300] if r["error"] else "")


def shown_buttons(buttons):
    return " ".join("%s@%d,%d%s" % (b[0], b[1], b[2], ":" + b[3] if b[3] else "") for b in buttons)


def asks_again(line, signed):
    """Whether ReadArgs takes `line` (its line feed included) for one that ends with a `?`: the last word a
    `?` after a blank, outside quotes. With `signed`, a byte 0xFF ends the line, as in AROS's test."""
    escaped = quoted = question = False
    blank = True
    for c in line:
        if c == "*":
            escaped = not escaped if quoted else escaped
        else:
            if c == '"' and not escaped:
                quoted = not quoted
            escaped = False
        if c in " \t":
            blank = True
        elif c == "?":
            question, blank = not quoted and blank, False
        elif c == "\n" or (signed and c == "\xff"):
            return question
        else:
            question = blank = False
    return False


def named_kind(build, case, aros, model):
    """The named difference a case that differs falls under (its test holds for the case: AROS does what
    the table says of it), or None."""
    line = case.get("line", "") + "\n"
    if case["kind"] == "line" and asks_again(line, True) != asks_again(line, False):
        return "signed-byte"
    if case["kind"] == "shell" and aros is not None:
        # AROS took the command line's first 256 characters: the model given those ends as AROS did.
        cut = model_run(build, aros["screen"], aros["start"], case["words"][:256].split(), b"")
        if all(cut[k] == aros[k] for k in ("rc", "pointer", "buttons")):
            return "shell-256"
    return None


def compare(directory, build):
    with open(os.path.join(directory, "cases.json")) as f:
        plan = json.load(f)
    seed, numbers, cases = plan["seed"], plan["numbers"], plan["cases"]
    aros = os.path.join(directory, "aros")
    with open(os.path.join(aros, "report"), "rb") as f:
        report = f.read().decode("latin-1").replace("\r", "").splitlines()
    # The report: a line for the first screen, then one for each line of the observer's cases.
    screens = {}
    report_of = {}
    at = 1
    stage = None
    for n, c in zip(numbers, cases):
        screen = tuple(c.get("screen", LINES_SCREEN))
        if screen != stage:
            line = report[at] if at < len(report) else ""
            match = re.fullmatch(r"screen (\d+)x(\d+) .*", line)
            screens[screen] = (int(match.group(1)), int(match.group(2))) if match else None
            stage = screen
            at += 1
        placed = report[at] if at < len(report) else ""
        result = report[at + 1] if at + 1 < len(report) else ""
        report_of[n] = (placed, result)
        at += 2
    probe = os.path.join(aros, "probe")
    with open(probe, "rb") as f:
        aros_probe = f.read().decode("latin-1").replace("\r", "").splitlines()
    line_cases = [(n, c) for n, c in zip(numbers, cases) if c["kind"] == "line"]
    model_probe = subprocess.run([os.path.join(build, "morphos", "ReadArgsProbe")],
                                 input=b"".join(c["line"].encode("latin-1") + b"\n" for _, c in line_cases),
                                 capture_output=True, timeout=300).stdout.decode("latin-1").splitlines()

    counts = {"lines": 0, "tool": 0, "moves": 0, "checks": 0}
    named = {kind: 0 for kind in NAMED}
    failures = []

    def differs(n, c, what, theirs, ours, aros_run=None):
        kind = named_kind(build, c, aros_run, None)
        if kind:
            named[kind] += 1
        else:
            failures.append("case %d (%s): %s\n  AROS:  %s\n  model: %s" % (n, json.dumps(c), what, theirs, ours))

    for i, (n, c) in enumerate(line_cases):
        counts["lines"] += 1
        theirs = aros_probe[i] if i < len(aros_probe) else "(nothing)"
        ours = model_probe[i] if i < len(model_probe) else "(nothing)"
        if theirs != ours:
            differs(n, c, "ReadArgs", theirs, ours)

    def judge(n, c, tamper=None):
        """None when the case ends the same on both; else what differs. `tamper` changes one side first:
        the comparison's own check."""
        placed, result = report_of[n]
        match = re.fullmatch(r"pointer=(-?\d+),(-?\d+)", placed)
        outcome = re.fullmatch(r"rc=(-?\d+) pointer=(-?\d+,-?\d+) buttons=(.*)", result)
        if not match or not outcome:
            return (n, c, "the observer's report", "placed [%s], then [%s]" % (placed, result), "")
        start = [int(match.group(1)), int(match.group(2))]
        screen = screens.get(tuple(c.get("screen", LINES_SCREEN)))
        if c["kind"] == "line":
            words, answer = ["?"], c["line"].encode("latin-1") + b"\n"
        else:
            words, answer = c["words"].split(), b""
        with open(os.path.join(aros, "o", str(n)), "rb") as f:
            console = f.read()
        theirs = {"console": console, "rc": int(outcome.group(1)), "pointer": outcome.group(2),
                  "buttons": aros_buttons(outcome.group(3)), "error": b"", "screen": screen, "start": start}
        model = {"screen": screen, "start": start, "words": words}
        if tamper:
            tamper(theirs, model)
        ours = model_run(build, model["screen"], model["start"], model["words"], answer)
        if not same(theirs, ours):
            return (n, c, "the run from pointer %d,%d on %dx%d" % (start[0], start[1], screen[0], screen[1]),
                    shown_run(theirs), shown_run(ours), theirs)
        return None

    runs = [(n, c) for n, c in zip(numbers, cases)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = list(pool.map(lambda nc: judge(*nc), runs))
    for (n, c), outcome in zip(runs, results):
        counts["tool" if c["kind"] == "line" else "moves"] += 1
        if outcome:
            differs(*outcome)
    # The comparison itself: a case that agreed, with one side changed one way at a time, must differ.
    tampers = {
        "AROS's pointer one pixel on": lambda t, m: t.update(pointer=re.sub(r"\d+$", lambda d: str(int(d.group()) + 1), t["pointer"])),
        "AROS's release left out": lambda t, m: t.update(buttons=t["buttons"][:-1]),
        "AROS's last verdict turned": lambda t, m: t.update(buttons=t["buttons"][:-2] + [
            t["buttons"][-2][:3] + ("single" if t["buttons"][-2][3] == "double" else "double",)] + t["buttons"][-1:]),
        "AROS's console with a byte more": lambda t, m: t.update(console=t["console"] + b" "),
        "AROS's return code": lambda t, m: t.update(rc=t["rc"] + 5),
        "the model's CLICK=, refused": lambda t, m: m.update(words=m["words"] + ["CLICK="]),
        "the model's X one less": lambda t, m: m.update(words=[re.sub(r"^X=(\d+)$", lambda d: "X=%d" % (int(d.group(1)) - 1), w)
                                                              for w in m["words"]]),
    }

    def held_to(n, c):
        """A move with a double click that agreed, whose X was taken as it was given."""
        x = re.search(r"(?:^| )X=(\d+)(?: |$)", c.get("words", ""))
        ended = re.match(r"rc=0 pointer=(\d+),", report_of[n][1]) if c["kind"] == "move" else None
        return "DOUBLECLICK" in c.get("words", "") and x and ended and int(x.group(1)) >= 1 and x.group(1) == ended.group(1)

    chosen = [(n, c) for (n, c), outcome in zip(runs, results) if outcome is None and held_to(n, c)]
    if numbers == list(range(1, len(numbers) + 1)):
        if not chosen:
            failures.append("no case to hold the comparison to: no move with a double click that agreed")
        for name, tamper in tampers.items() if chosen else []:
            if judge(chosen[0][0], chosen[0][1], tamper) is None:
                failures.append("the comparison does not tell case %d from itself with %s" % (chosen[0][0], name))
        counts["checks"] = len(tampers)

    for failure in failures[:20]:
        print("aros-differential: FAIL " + failure, file=sys.stderr)
    for failure in [f for f in failures if f.startswith("case ")][:5]:
        number = int(failure.split()[1])
        print("  to run it alone: MIVORA_AROS_SEED=%d MIVORA_AROS_CASE=%d scripts/aros-differential.sh %s"
              % (seed, number, build), file=sys.stderr)
    compared = counts["lines"] + counts["tool"] + counts["moves"]
    agree = compared - sum(named.values()) - len(failures)
    named_text = ", ".join("%d %s" % (named[k], k) for k in NAMED if named[k])
    print("aros-differential: %d passed, %d failed (seed %d: %d ReadArgs lines, %d runs of the tool on its ? answer, "
          "%d moves and clicks on %d screens: %d agree, %d named differences%s; the comparison told %d changed runs apart)"
          % (agree + sum(named.values()) + counts["checks"], len(failures), seed, counts["lines"], counts["tool"], counts["moves"],
             len(SIZES), agree, sum(named.values()), " (" + named_text + ")" if named_text else "", counts["checks"]))
    return 1 if failures else 0


def main(argv):
    if len(argv) == 7 and argv[1] == "generate":
        generate(int(argv[2]), int(argv[3]), int(argv[4]), int(argv[5]), argv[6])
        return 0
    if len(argv) == 4 and argv[1] == "compare":
        return compare(argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
