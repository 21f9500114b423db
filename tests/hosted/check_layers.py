#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The hosted machine's layers, held to: the machine and what every room uses, then the backends, the
devices, the libraries and the start-up, each including only its own layer and those below it, and no
file including itself through others.
    check_layers.py PLATFORM-HOSTED-FOLDER"""
import os
import re
import sys

LAYERS = ["machine", "backends", "devices", "libraries", "startup", "loader"]


def main(root):
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith((".h", ".cpp", ".def")):
                path = os.path.relpath(os.path.join(folder, name), root)
                files[path] = path.split(os.sep)[0]
    includes = {}
    problems = []
    for path, layer in sorted(files.items()):
        if layer not in LAYERS:
            problems.append(f"{path}: in no layer ({', '.join(LAYERS)})")
            continue
        found = []
        for line in open(os.path.join(root, path), encoding="utf-8"):
            match = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if not match:
                continue
            name = match.group(1)
            here = os.path.normpath(os.path.join(os.path.dirname(path), name))
            target = here if here in files else os.path.normpath(name)
            if target not in files:
                problems.append(f"{path}: includes {name}, which is not one of the machine's files")
                continue
            found.append(target)
            if LAYERS.index(files[target]) > LAYERS.index(layer):
                problems.append(f"{path} ({layer}) includes {target} ({files[target]}), a layer above it")
        includes[path] = found
    # A cycle: a file reached again from itself.
    state = {}

    def visit(path, trail):
        state[path] = "open"
        for target in includes.get(path, []):
            if state.get(target) == "open":
                cycle = trail[trail.index(target):] + [target] if target in trail else [path, target]
                problems.append("include cycle: " + " -> ".join(cycle))
            elif target not in state:
                visit(target, trail + [target])
        state[path] = "done"

    for path in sorted(includes):
        if path not in state:
            visit(path, [path])
    for problem in problems:
        print("FAILED: " + problem)
    if not problems:
        print(f"layers: {len(files)} files, {sum(len(v) for v in includes.values())} includes, "
              f"each within its layer or below ({' < '.join(LAYERS)}), no cycle")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
