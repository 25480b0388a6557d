"""What a plot's SVG picture shows, read back from its elements.

    plot_svg_check.py ticks PICTURE.svg AXES
        every panel labels at least two ticks of each axis that AXES names
        (x, y or xy), each label a plain number: 0.8, 1.25, 4096, never
        2 x 10^0 or 10^3
    plot_svg_check.py marks INPUT.json PICTURE.svg [LOWEST-LONGEST]
        the picture of INPUT.json (a sweep's, a workload run's or a
        comparison's), or its part of the lengths LOWEST to LONGEST, draws
        each cell where it belongs, and nothing else: each line
        ("cost/_strlen/offset:1", "bytes-per-cycle/...", "ratio/...") through
        one point per confirmed floor or ratio it has there, and none
        through an unconfirmed floor or a null ratio; a ring for each
        unconfirmed floor ("unconfirmed/...") and unsure ratio
        ("unsure/..."); a bar for each of a workload's cells in each view;
        where a cell has several states, a mark for each in its line's or
        bar's group, those one fork alone found apart ("states/..." and
        "lone-states/..."); an interval for each ratio that has one
        ("interval/..."); no id twice; and the words "(aligned texts only)"
        after the name of each routine that takes aligned texts only (its
        workload cells say so, or a grid measured it at offset 0 alone),
        and of no other

Prints each fault it finds and exits 1 if there is any."""

import json
import re
import sys
import xml.etree.ElementTree as ElementTree

SVG = "{http://www.w3.org/2000/svg}"
GRID_CELL = re.compile(r"^(?P<routine>[^/]+)/len:(?P<length>\d+)/offset:(?P<offset>\d+)$")
# A tick label as matplotlib writes it, in a comment beside its glyphs,
# plain or as math text.
MATH_TEXT = re.compile(r"^\$\\mathdefault\{(?P<text>.*)\}\$$")
PLAIN_NUMBER = re.compile(r"^[0-9]+(\.[0-9]+)?$")
# The ids of what the marks check counts: lines by their points, the rest
# by their marks.
LINES = ("cost/", "bytes-per-cycle/", "ratio/")
COUNTED = LINES + ("unconfirmed/", "unsure/", "states/", "lone-states/", "interval/")


def read_svg(path):
    parser = ElementTree.XMLParser(target=ElementTree.TreeBuilder(insert_comments=True))
    return ElementTree.parse(path, parser).getroot()


def groups(root, pattern):
    """The <g> elements whose id matches `pattern`, in the picture's order."""
    return [group for group in root.iter(f"{SVG}g") if re.fullmatch(pattern, group.get("id", ""))]


def label_of(tick):
    """The text of a tick's label, or None for a tick drawn without one."""
    for node in tick.iter():
        if node.tag is ElementTree.Comment:
            text = node.text.strip()
            math = MATH_TEXT.match(text)
            return math["text"] if math else text
    return None


def tick_faults(svg, axes):
    faults = []
    panels = groups(read_svg(svg), r"axes_\d+")
    if not panels:
        faults.append("no panel")
    for number, panel in enumerate(panels, 1):
        for axis in axes:
            labels = [label for label in map(label_of, groups(panel, rf"{axis}tick_\d+"))
                      if label is not None]
            if len(labels) < 2:
                faults.append(f"panel {number}: {len(labels)} labelled {axis} ticks {labels}")
            odd = [label for label in labels if not PLAIN_NUMBER.match(label)]
            if odd:
                faults.append(f"panel {number}: {axis} tick labels not plain numbers: {odd}")
    return faults


def marks(group):
    """The marks drawn in a group: each <use> of a shape and each <path>
    outside the group's definitions."""
    def count(node):
        if node.tag == f"{SVG}defs":
            return 0
        own = 1 if node.tag in (f"{SVG}use", f"{SVG}path") else 0
        return own + sum(count(child) for child in node)

    return sum(count(child) for child in group)


def points(group):
    """The points a line's path runs through: its moves and lines."""
    path = group.find(f"{SVG}path")
    return len(re.findall(r"[ML] ", path.get("d"))) if path is not None else 0


def expected_marks(document, lowest, longest):
    """{id: how many points or marks} the picture of `document` must draw over
    the lengths `lowest` to `longest`, whether it is one of ratios,
    {routine: whether it takes aligned texts only} of the routines drawn, and
    {routine: its offsets} of a grid's or ratios' routines (none for a
    workload run)."""
    expected, routines, offsets = {}, {}, {}

    def add(name, count=1):
        expected[name] = expected.get(name, 0) + count

    if "cells" in document:
        entries = [(entry["name"], entry) for entry in document["cells"]]
        ratios = True
    else:
        entries = [(entry["run_name"], entry) for entry in document["benchmarks"]
                   if entry.get("aggregate_name") == "min"]
        ratios = any(entry.get("verdict") == "baseline" for _, entry in entries) \
            and all(GRID_CELL.match(name) for name, _ in entries)
    several_forks = document.get("context", {}).get("forks", 1) > 1
    for name, entry in entries:
        cell = GRID_CELL.match(name)
        if cell and not lowest <= int(cell["length"]) <= longest:
            continue
        line = f"{cell['routine']}/offset:{cell['offset']}" if cell else name
        routine = name.split("/")[0]
        routines[routine] = routines.get(routine, False) or entry.get("aligned_starts", False)
        if cell:
            offsets.setdefault(routine, set()).add(int(cell["offset"]))
        if ratios:
            ratio = entry.get("ratio")
            if entry.get("verdict") == "baseline" or ratio is None or ratio <= 0:
                continue
            add(f"ratio/{line}")
            if entry["verdict"] == "unsure":
                add(f"unsure/{line}")
            if entry.get("ratio_low", 0) > 0:
                add(f"interval/{line}")
            continue
        if entry["ticks"] <= 0:
            continue
        if cell:
            # The view of a grid's part is its lines' first word, which
            # marks_faults fills in.
            add(f"VIEW/{line}", entry.get("confirmed", True))
            add(f"unconfirmed/{line}", not entry.get("confirmed", True))
        else:
            add(f"cost/{line}")
            add(f"bytes-per-cycle/{line}")
        states = [state for state in entry.get("states", []) if state["ticks"] > 0]
        if len(entry.get("states", [])) > 1:
            for state in states:
                add(("lone-states/" if several_forks and state["forks"] == 1 else "states/")
                    + line)
    if any(found != {0} for found in offsets.values()):
        routines.update({routine: found == {0} for routine, found in offsets.items()})
    return ({name: count for name, count in expected.items() if count}, ratios, routines,
            offsets)


def texts(root):
    """The picture's texts, a line each, as matplotlib writes them in
    comments beside their glyphs."""
    return "\n".join(node.text.strip() for node in root.iter() if node.tag is ElementTree.Comment)


def marks_faults(sweep, svg, lengths):
    lowest, longest = map(int, lengths.split("-")) if lengths else (0, float("inf"))
    with open(sweep, encoding="utf-8") as file:
        expected, ratios, routines, offsets = expected_marks(json.load(file), lowest, longest)
    root = read_svg(svg)
    faults = []
    words = texts(root)
    for routine, aligned in sorted(routines.items()):
        said = re.search(r"(^|\n)\u200b?" + re.escape(routine) + r"[ \n]\(aligned texts only\)",
                         words) is not None
        if said != aligned:
            faults.append(f"{routine} {'is' if said else 'is not'} labelled as taking aligned "
                          f"texts only")
    drawn = {}
    for group in groups(root, "(" + "|".join(COUNTED) + ").*"):
        name = group.get("id")
        if name in drawn:
            faults.append(f"{name}: the id of two groups")
        # A grid's or a ratio's line counts its points; a workload's bar is
        # one mark.
        drawn[name] = points(group) if name.startswith(LINES) and offsets else marks(group)
    views = {name.split("/")[0] for name in drawn if name.startswith(("cost/", "bytes-per-cycle/"))}
    if any(name.startswith("VIEW/") for name in expected):
        if len(views) != 1:
            faults.append(f"lines of {sorted(views) or 'no'} views, not of one")
        view = views.pop() if len(views) == 1 else "cost"
        expected = {name.replace("VIEW/", f"{view}/", 1): count
                    for name, count in expected.items()}
    if not ratios and not any(name.startswith("states/") for name in expected):
        faults.append(f"{sweep} has no cell with several states there")
    for name in sorted(expected.keys() | drawn.keys()):
        if expected.get(name, 0) != drawn.get(name, 0):
            faults.append(f"{name}: {drawn.get(name, 0)} drawn, {expected.get(name, 0)} expected")
    return faults


if sys.argv[1] == "ticks":
    found = tick_faults(sys.argv[2], sys.argv[3])
else:
    found = marks_faults(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else None)
for fault in found:
    print(fault)
sys.exit(1 if found else 0)
