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

for failure in failures:
    print(f"docs: {failure}")
sys.exit(1 if failures else 0)
