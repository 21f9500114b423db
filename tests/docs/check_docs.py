#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The documents held to the code where they list what the code decides: the operations `fail=` takes
(the calls the table of calls, calls.def, marks as able to fail, in its order), the description's keys (those the
description's parser takes) and the displays (those the machine's backends register). Usage: check_docs.py PROJECT_ROOT"""
import re
import sys

root = sys.argv[1]
failures = []


def read(path):
    with open(f"{root}/{path}", encoding="utf-8") as file:
        return file.read()


guide = read("docs/hosted-platform.md")

table = "".join(read(f"platform/hosted/machine/{part}")
                for part in re.findall(r'^#include "(calls/\w+\.def)"', read("platform/hosted/machine/calls.def"), re.M))
entries = re.findall(r"^CALL\(\w+, (\w+), (true|false),", table, re.M)
can_fail = [name for name, fails in entries if fails == "true"]
listed = re.search(r"The operations that can fail: (.*?)\.\n", guide, re.S)
documented = re.findall(r"`(\w+)`", re.sub(r"\([^)]*\)", "", listed.group(1))) if listed else []
if documented != can_fail:
    failures.append(f"docs/hosted-platform.md lists the operations that can fail as {documented}; "
                    f"calls.def marks {can_fail}")

parsed = set(re.findall(r'key == "([\w.]+)"', read("platform/hosted/machine/description.cpp")))
table = set(re.findall(r"`([\w.]+)=", "\n".join(line for line in guide.splitlines() if line.startswith("| `"))))
if table != parsed:
    failures.append(f"docs/hosted-platform.md's table of keys has {sorted(table)}; the description takes "
                    f"{sorted(parsed)}")

backends = "".join(read(f"platform/hosted/backends/{path}")
                   for path in ("simulated_backend.cpp", "x11/x11_module.cpp", "x11/x11_linked.cpp", "x11/x11_absent.cpp"))
registered = set(re.findall(r'BackendRegistration \w+\("(\w+)"', backends))
row = next((line for line in guide.splitlines() if line.startswith("| `display=")), "")
named = set(re.findall(r"`(\w+)`", row.split("|")[2])) if row.count("|") > 3 else set()
if named != registered:
    failures.append(f"docs/hosted-platform.md's display row names {sorted(named)}; the backends register "
                    f"{sorted(registered)}")

# The README's first screen is a user's: the template and an example of it.
readme = read("README.md")
first_screen = "\n".join(readme.splitlines()[:40])
if "Mivora X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S" not in first_screen or not re.search(
        r"^Mivora X=\d+ Y=\d+", first_screen, re.M):
    failures.append("README.md's first 40 lines do not hold the template and an example of it")
# Every page the documents link to is there.
import glob
import os
for document in ["README.md"] + sorted(os.path.relpath(p, root) for p in glob.glob(f"{root}/docs/*.md")):
    for target in re.findall(r"\]\(([^)#:]+)(?:#[^)]*)?\)", read(document)):
        if not os.path.exists(os.path.join(root, os.path.dirname(document), target)):
            failures.append(f"{document} links to {target}, which is not there")
# The icons' pictures in docs/release.md are those the release writes.
import subprocess
pictures = subprocess.run([sys.executable, f"{root}/release/make_icons.py", "--pictures"], capture_output=True,
                          text=True, check=True).stdout.splitlines()
shown = re.findall(r"^```\n(.*?)^```", read("docs/release.md"), re.S | re.M)
drawn = {}
name = None
for line in pictures:
    if line[0] not in ".#o+":
        name = line
        drawn[name] = []
    else:
        drawn[name].append(line)
for icon in ("drawer", "readme"):
    side_by_side = "\n".join(a + "    " + b for a, b in zip(drawn[icon + " normal"], drawn[icon + " selected"]))
    if side_by_side + "\n" not in shown:
        failures.append(f"docs/release.md does not show the {icon}'s icon as release/make_icons.py draws it")

for failure in failures:
    print(f"docs: {failure}")
sys.exit(1 if failures else 0)
