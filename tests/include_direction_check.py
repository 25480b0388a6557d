"""Checks that the sweep's includes only run down:

    include_direction_check.py PROJECT_ROOT

The sweep's rooms, from the ground up: sweep/basics, sweep/judging,
sweep/measuring, sweep/measured, sweep/results, sweep/telling,
sweep/files, then the files directly in sweep/ (the command line, the
run, main). A file may include a header of its
own room or of a room below, never one above; the folders below the sweep
(harness, routines, platform, console) include nothing of it; and no chain
of includes comes back to where it started. Prints every wrong include and
exits 1, or exits 0."""

import os
import re
import sys

ROOMS = ["basics", "judging", "measuring", "measured", "results", "telling", "files"]
TOP = len(ROOMS)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def rank(path):
    """The room of a project path: its floor, or None outside the sweep."""
    parts = path.split("/")
    if parts[0] != "sweep":
        return None
    if len(parts) == 2:
        return TOP
    return ROOMS.index(parts[1]) if parts[1] in ROOMS else TOP


def main():
    root = sys.argv[1]
    includes = {}
    for folder in ["sweep", "harness", "routines", "platform", "console"]:
        for directory, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if name.endswith((".h", ".cpp", ".S")):
                    path = os.path.relpath(os.path.join(directory, name), root)
                    with open(os.path.join(root, path)) as file:
                        includes[path] = INCLUDE.findall(file.read())
    wrong = []
    for path, headers in sorted(includes.items()):
        for header in headers:
            low, high = rank(header), rank(path)
            if low is not None and (high is None or low > high):
                wrong.append(f"{path} includes {header}, a room above it")
    # A chain of includes that comes back to where it started.
    def visit(path, chain):
        for header in includes.get(path, []):
            if header in chain:
                wrong.append("a loop of includes: " + " -> ".join(chain[chain.index(header):]
                                                                  + [header]))
            elif header not in done:
                visit(header, chain + [header])
        done.add(path)
    done = set()
    for path in sorted(includes):
        if path not in done:
            visit(path, [path])
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
