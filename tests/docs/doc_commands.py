#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Every command the README and docs/ show in their ```sh blocks, run as written in a fresh clone of the
project: each line must end with 0, and a line whose comment says `prints: TEXT` (or that a comment line of
that form follows) must print a line that is TEXT, `...` standing for anything. Each block runs in one
shell, in order, so a block may build what its next line runs; what a block leaves running in the
background is stopped when it ends. A second fresh clone runs again every line that needs no platform
toolchain, on a machine without them (none on PATH, none in the usual places).

Usage: doc_commands.py PROJECT WORK_DIR"""
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import time

# Lines that are not run here, each with why.
NOT_RUN = {
    "bash scripts/test-all.sh": "the test command itself, which runs this check",
    "bash scripts/mutate.sh": "a mutation run, not part of the test command: its own build and minutes to hours",
    "bash scripts/mutate.sh platform/hosted/devices": "a mutation run, not part of the test command: its own build",
}
# The documents, in the order a reader meets them.
DOCUMENTS = ["README.md"] + sorted(os.path.relpath(p, sys.argv[1]) for p in glob.glob(f"{sys.argv[1]}/docs/*.md"))
BLOCK_SECONDS = 3600


def comment_at(line):
    """Where the line's comment starts (a # after a blank, outside quotes), or len(line)."""
    quote = None
    for at, c in enumerate(line):
        if quote:
            if c == quote:
                quote = None
            elif c == "\\" and quote == '"':
                continue
        elif c in "'\"":
            quote = c
        elif c == "#" and (at == 0 or line[at - 1] in " \t"):
            return at
    return len(line)


def commands_of(block, first_line):
    """The block's commands: [text, expected output or None, line number], continuation lines joined."""
    commands = []
    pending = ""
    starts = None
    for number, raw in enumerate(block.splitlines(), first_line):
        starts = starts or number
        if raw.rstrip().endswith("\\"):
            pending += raw.rstrip()[:-1] + " "
            continue
        line = pending + raw
        pending = ""
        at = comment_at(line)
        command, comment = line[:at].strip(), line[at + 1:].strip()
        expected = comment[len("prints:"):].strip() if comment.startswith("prints:") else None
        if command:
            commands.append([command, expected, starts])
        elif expected is not None and commands:
            commands[-1][1] = expected
        starts = None
    return commands


def blocks():
    """(document, line number, commands) for every ```sh block."""
    found = []
    for document in DOCUMENTS:
        with open(f"{sys.argv[1]}/{document}", encoding="utf-8") as file:
            text = file.read()
        for match in re.finditer(r"^```sh\n(.*?)^```", text, re.S | re.M):
            line = text[:match.start()].count("\n") + 2
            found.append((document, line, commands_of(match.group(1), line)))
    return found


def fresh_clone(project, where):
    """A clone of the project with the working tree's changes, committed or not, laid over it."""
    subprocess.run(["git", "clone", "--quiet", project, where], check=True)
    listed = subprocess.run(["git", "-C", project, "ls-files", "-z", "--modified", "--others", "--exclude-standard"],
                            check=True, capture_output=True).stdout.decode().split("\0")
    for path in filter(None, listed):
        source, target = f"{project}/{path}", f"{where}/{path}"
        if os.path.lexists(source):
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(source, target, follow_symlinks=False)
        elif os.path.lexists(target):
            os.remove(target)


def matches(expected, output):
    pattern = ".*".join(re.escape(part) for part in expected.split("..."))
    return any(re.fullmatch(pattern, line.strip()) for line in output.splitlines())


def session_processes(session):
    """The live processes of a session, by /proc: its leader and every one it started that kept it."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as file:
                fields = file.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if len(fields) > 4 and int(fields[3]) == session and fields[0] != "Z":
            found.append(int(entry))
    return found


def end_session(session):
    """Ends every process of the session (its background jobs and theirs among them), and waits a while
    for them to be gone."""
    for _ in range(50):
        left = session_processes(session)
        if not left:
            return
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.1)


# The session of the block under way: ended with this check, however it ends (a signal among them).
running = []


def ended_from_outside(number, _frame):
    for session in running:
        end_session(session)
    sys.exit(128 + number)


def run_block(clone, out, commands, environment):
    """Runs the commands in one shell; returns [(rc, output, job ended)] for each, None where it never
    ran. A line that sends a job to the background must leave it running (`Xvfb :5 & sleep 1` whose Xvfb
    found :5 taken, and ended, is a failure, not a server for the lines after)."""
    os.makedirs(out, exist_ok=True)
    script = ['alive() { local stat; stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1; stat=${stat##*) }; '
              '[ "${stat%% *}" != Z ]; }']
    for index, (command, _, _) in enumerate(commands):
        script += [f'exec >"{out}/{index}" 2>&1 </dev/null', 'before=${!:-}', command,
                   f'echo $? >"{out}/{index}.rc"',
                   # A job, not a process substitution (which sets $! too, but is no job).
                   f'if [ "${{!:-}}" != "$before" ] && jobs -p | grep -qx "$!" && ! alive "$!"; then '
                   f'echo ended >"{out}/{index}.job"; fi']
    # What the block started in the background ends with it.
    script.append('for job in $(jobs -p); do kill "$job" 2>/dev/null; done; wait 2>/dev/null; exit 0')
    with open(f"{out}/block.sh", "w", encoding="utf-8") as file:
        file.write("\n".join(script) + "\n")
    shell = subprocess.Popen(["bash", f"{out}/block.sh"], cwd=clone, env=environment, start_new_session=True,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    running.append(shell.pid)
    try:
        shell.wait(timeout=BLOCK_SECONDS)
    except subprocess.TimeoutExpired:
        pass
    finally:
        end_session(shell.pid)
        shell.wait()
        running.remove(shell.pid)
    results = []
    for index in range(len(commands)):
        try:
            with open(f"{out}/{index}.rc", encoding="utf-8") as file:
                rc = int(file.read())
            with open(f"{out}/{index}", encoding="utf-8", errors="replace") as file:
                results.append((rc, file.read(), os.path.exists(f"{out}/{index}.job")))
        except (OSError, ValueError):
            results.append(None)
    return results


# What only the platforms' toolchains make or run: the lines that say so are left out where there are none.
NEEDS_TOOLCHAINS = ("toolchains-env.sh", "ppc-amigaos-g++", "ppc-morphos-g++", "x86_64-aros-g++",
                    "-ppc/Mivora", "Mivora-amigaos4", "Mivora-morphos")


def without_toolchains(command):
    """Whether a line can run on a machine without the platforms' toolchains."""
    return not any(part in command for part in NEEDS_TOOLCHAINS)


# Lines that say a failure (ctest's, GoogleTest's, the project's checks', a compiler's), not tests named so.
FAILURE_LINE = r"\*\*\*(?!Skipped)|\((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception)\)|\[  FAILED  \]|" \
               r": Failure$|^FAIL|FAILED:|error:|Errors while running|: seed \d+$|again: "


def what_failed(output, most=60):
    """What a failed command's output says of why: its lines that name a failure (ctest's and
    GoogleTest's among them, not its skipped tests), then its last lines, at most `most` in all, each once."""
    lines = output.rstrip().splitlines()
    named = [at for at, line in enumerate(lines)
             if re.search(FAILURE_LINE, line) and not re.search(r"^\s*Start +\d+:|\bPassed\b", line)]
    tail = list(range(max(0, len(lines) - most // 2), len(lines)))
    chosen = sorted(set(named[:most - len(tail)] + tail))
    return [lines[at][:300] for at in chosen]


def check(name, clone, work, environment, chosen):
    passed, failed, not_run = 0, 0, []
    for number, (document, line, commands) in enumerate(blocks()):
        commands = [c for c in commands if chosen(c[0])]
        skipped = [c for c in commands if c[0] in NOT_RUN]
        not_run += [f"{document}:{c[2]} `{c[0]}` ({NOT_RUN[c[0]]})" for c in skipped]
        commands = [c for c in commands if c[0] not in NOT_RUN]
        if not commands:
            continue
        started = time.monotonic()
        results = run_block(clone, f"{work}/{name}-block{number}", commands, environment)
        seconds = time.monotonic() - started
        ended = False
        for (command, expected, number), result in zip(commands, results):
            where = f"{name}: {document}:{number}: `{command}`"
            if result is None:
                if seconds >= BLOCK_SECONDS:
                    problem = f"did not end within {BLOCK_SECONDS} s"
                elif not ended:
                    problem = "ended the shell before its status was known (exit, exec, a crash of bash)"
                else:
                    problem = "did not run: a line before it ended the shell"
                ended = True
            elif result[2]:
                problem = f"sent a job to the background that had ended by the line's end: {result[1].strip()[-300:]!r}"
            elif result[0] != 0:
                problem = f"ended with {result[0]}: {result[1].strip().splitlines()[-1:] or 'no output'}"
                problem += "".join(f"\n    | {line}" for line in what_failed(result[1]))
            elif expected is not None and not matches(expected, result[1]):
                problem = f"printed no line \"{expected}\": {result[1].strip()[-300:]!r}"
            else:
                passed += 1
                continue
            failed += 1
            print(f"FAIL {where} {problem}")
        print(f"{name}: {document}:{line}: the block's {len(commands)} line(s) in {seconds:.0f} s")
    return passed, failed, not_run


def main():
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, ended_from_outside)
    project, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    # The explorations that run for a time of their own (the executables' made-up cases and mutated
    # files) and the benchmark's rounds, which the test command's own stages run at their full length,
    # run briefly here: this check holds that each line works as written.
    environment = dict(os.environ, MIVORA_DIFFERENTIAL_SECONDS="10", MIVORA_BENCH_ROUNDS="50")
    fresh_clone(project, f"{work}/with")
    totals = check("with toolchains", f"{work}/with", work, environment, lambda command: True)

    # A machine without them: none on PATH, no AROS_SYSTEM, no toolchains folder, no usual places.
    bare = {k: v for k, v in environment.items() if k != "AROS_SYSTEM"}
    places = subprocess.run(["sed", "-n", "s/^[A-Z_]*=//p", f"{project}/scripts/toolchain-places.txt"],
                            capture_output=True, text=True, check=True).stdout.split()
    bare["PATH"] = ":".join(p for p in os.environ["PATH"].split(":") if p not in places)
    bare["MIVORA_TOOLCHAINS"] = f"{work}/no-toolchains"
    bare["MIVORA_TOOLCHAIN_PLACES"] = "/dev/null"
    fresh_clone(project, f"{work}/without")
    more = check("without toolchains", f"{work}/without", work, bare, without_toolchains)
    passed, failed = totals[0] + more[0], totals[1] + more[1]
    for line in totals[2]:
        print(f"not run: {line}")
    # The clones are big (whole builds): only a failure's are worth keeping.
    if not failed:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print(f"FAIL the clones and each line's whole output are kept in {work}")
    print(f"doc-commands: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
