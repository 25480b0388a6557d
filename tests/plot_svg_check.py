"""What a plot's SVG picture shows, read back from its elements.

    plot_svg_check.py ticks PICTURE.svg AXES
        every panel labels at least two ticks of each axis that AXES names
        (x, y or xy), each label a plain number: 0.8, 1.25, 4096, never
        2 x 10^0 or 10^3
    plot_svg_check.py states SWEEP.json PICTURE.svg
        every cell of the sweep with more than one state has a marker for
        each of them in the group its line ("states/_strlen/offset:1") or
        its bar ("states/" and its cell's name) has, and no other line or
        bar has one

Prints each fault it finds and exits 1 if there is any."""

import json
import re
import sys
import xml.etree.ElementTree as ElementTree

SVG = "{http://www.w3.org/2000/svg}"
GRID_CELL = re.compile(r"^(?P<routine>[^/]+)/len:\d+/offset:(?P<offset>\d+)$")
# A tick label as matplotlib writes it, in a comment beside its glyphs,
# plain or as math text.
MATH_TEXT = re.compile(r"^\$\\mathdefault\{(?P<text>.*)\}\$$")
PLAIN_NUMBER = re.compile(r"^[0-9]+(\.[0-9]+)?$")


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


def markers(group):
    """The marks drawn in a group: each <use> of a shape and each <path>
    outside the group's definitions."""
    def count(node):
        if node.tag == f"{SVG}defs":
            return 0
        own = 1 if node.tag in (f"{SVG}use", f"{SVG}path") else 0
        return own + sum(count(child) for child in node)

    return sum(count(child) for child in group)


def state_faults(sweep, svg):
    expected = {}
    with open(sweep, encoding="utf-8") as file:
        entries = json.load(file)["benchmarks"]
    for entry in entries:
        if entry.get("aggregate_name") != "min" or len(entry.get("states", [])) < 2:
            continue
        cell = GRID_CELL.match(entry["run_name"])
        line = f"{cell['routine']}/offset:{cell['offset']}" if cell else entry["run_name"]
        expected[f"states/{line}"] = expected.get(f"states/{line}", 0) + len(entry["states"])
    drawn = {group.get("id"): markers(group) for group in groups(read_svg(svg), r"states/.*")}
    faults = []
    if not expected:
        faults.append(f"{sweep} has no cell with several states")
    for name in sorted(expected.keys() | drawn.keys()):
        if expected.get(name, 0) != drawn.get(name, 0):
            faults.append(f"{name}: {drawn.get(name, 0)} state markers drawn, "
                          f"{expected.get(name, 0)} expected")
    return faults


if sys.argv[1] == "ticks":
    found = tick_faults(sys.argv[2], sys.argv[3])
else:
    found = state_faults(sys.argv[2], sys.argv[3])
for fault in found:
    print(fault)
sys.exit(1 if found else 0)
