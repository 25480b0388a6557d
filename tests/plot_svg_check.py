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
        and of no other.
        No unconfirmed floor looks like a result: a grid's ring is hollow
        and light; a workload's bar, in each view, is grey and hatched and
        its figure written "unconfirmed 1.74" ("unconfirmed/cost/..." and
        "unconfirmed/bytes-per-cycle/..."), and no confirmed one is.
        A grid's short texts (lines "cost/...") read apart where the
        fastest routines are: over the fast band, from the lowest confirmed
        floor to twice the fastest floor of nearly every length and offset
        (of all but the highest tenth of them), every panel's cost axis is
        linear (its labelled ticks there on one straight line) and spans at
        least half the panel's height, and each floor there lies on it
        where its figure puts it; the marks of states are those in the band
        alone, and not the floor's own

Prints each fault it finds and exits 1 if there is any."""

import json
import math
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
# by their marks, a workload's "unconfirmed/" label by its words.
LINES = ("cost/", "bytes-per-cycle/", "ratio/")
COUNTED = LINES + ("unconfirmed/", "unsure/", "states/", "lone-states/", "interval/")
# A grid's short texts' fast band reaches FAST_BAND_REACH times the fastest
# floor of all but the highest tenth of the lengths and offsets
# (FASTEST_SHARE of them), and takes at least FAST_BAND_HEIGHT of a panel.
FAST_BAND_REACH, FASTEST_SHARE, FAST_BAND_HEIGHT = 2, 0.9, 0.5
# How far, in points, a tick or a floor may lie from where the band's
# straight line puts it.
PLACE_TOLERANCE = 0.75
# The most an unconfirmed floor's ring shows of its colour.
MOST_UNCONFIRMED_OPACITY = 0.6
# The grey of an unconfirmed bar: a light one, red, green and blue alike.
COLOUR = re.compile(r"^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$")
LIGHTEST_RESULT_GREY = 0xc0
NUMBER = r"(-?[0-9.]+(?:e-?[0-9]+)?)"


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


def drawn_shapes(group):
    """The marks drawn in a group: each <use> of a shape and each <path>
    outside the group's definitions."""
    def walk(node):
        if node.tag == f"{SVG}defs":
            return []
        own = [node] if node.tag in (f"{SVG}use", f"{SVG}path") else []
        return own + [shape for child in node for shape in walk(child)]

    return [shape for child in group for shape in walk(child)]


def marks(group):
    return len(drawn_shapes(group))


def points(group):
    """The points a line's path runs through: its moves and lines."""
    path = group.find(f"{SVG}path")
    return len(re.findall(r"[ML] ", path.get("d"))) if path is not None else 0


def cells_of(document):
    """The cells of `document`, each (name, its floor's or ratio's entry),
    and whether they are ratios."""
    if "cells" in document:
        return [(entry["name"], entry) for entry in document["cells"]], True
    entries = [(entry["run_name"], entry) for entry in document["benchmarks"]
               if entry.get("aggregate_name") == "min"]
    ratios = any(entry.get("verdict") == "baseline" for _, entry in entries) \
        and all(GRID_CELL.match(name) for name, _ in entries)
    return entries, ratios


def fast_band(document, lowest, longest, offsets):
    """The fast band of a grid's short texts of the lengths `lowest` to
    `longest` at the start offsets `offsets`, in core cycles: (the lowest
    confirmed floor, the band's top), or None where no floor is confirmed."""
    fastest = {}
    for name, entry in cells_of(document)[0]:
        cell = GRID_CELL.match(name)
        if cell and lowest <= int(cell["length"]) <= longest and int(cell["offset"]) in offsets \
                and entry.get("confirmed", True) and entry["ticks"] > 0:
            place = (cell["offset"], cell["length"])
            fastest[place] = min(fastest.get(place, entry["ticks"]), entry["ticks"])
    if not fastest:
        return None
    ranked = sorted(fastest.values())
    cycle = document["context"]["ticks_per_core_cycle"]
    return (ranked[0] / cycle,
            FAST_BAND_REACH * ranked[math.ceil(FASTEST_SHARE * len(ranked)) - 1] / cycle)


def expected_marks(document, lowest, longest, band=None):
    """{id: how many points or marks} the picture of `document` must draw over
    the lengths `lowest` to `longest` (a grid's short texts over the fast
    band `band`, where given), whether it is one of ratios, {routine:
    whether it takes aligned texts only} of the routines drawn, and
    {routine: its offsets} of a grid's or ratios' routines (none for a
    workload run)."""
    expected, routines, offsets = {}, {}, {}

    def add(name, count=1):
        expected[name] = expected.get(name, 0) + count

    entries, ratios = cells_of(document)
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
            for view in ("cost", "bytes-per-cycle"):
                add(f"{view}/{line}")
                add(f"unconfirmed/{view}/{line}", not entry.get("confirmed", True))
        states = [state for state in entry.get("states", []) if state["ticks"] > 0]
        if band is not None:
            cycle = document["context"]["ticks_per_core_cycle"]
            states = [state for state in states if state["ticks"] != entry["ticks"]
                      and state["ticks"] / cycle <= band[1]]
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


def style_of(node):
    """The members of a node's style attribute: {"fill": "none", ...}."""
    return dict(tuple(part.strip() for part in member.split(":", 1))
                for member in node.get("style", "").split(";") if ":" in member)


def is_result_grey(colour):
    """A light grey (#e6e6e6): the face of a bar that is no result."""
    found = COLOUR.match(colour or "")
    return bool(found) and len(set(found.groups())) == 1 \
        and int(found[1], 16) >= LIGHTEST_RESULT_GREY


def looks_unconfirmed(bar, root):
    """Whether a workload's bar is drawn as no result: hatched on a light
    grey face."""
    path = bar.find(f"{SVG}path")
    fill = style_of(path).get("fill", "") if path is not None else ""
    hatch = re.fullmatch(r"url\(#(.+)\)", fill)
    if not hatch:
        return False
    for pattern in root.iter(f"{SVG}pattern"):
        if pattern.get("id") == hatch[1]:
            face = pattern.find(f"{SVG}rect")
            return face is not None and is_result_grey(face.get("fill"))
    return False


def unconfirmed_look_faults(document, root):
    """Whether each unconfirmed floor, and no other, is drawn as no result."""
    faults = []
    for group in groups(root, r"unconfirmed/[^/]+/offset:\d+"):
        for shape in drawn_shapes(group):
            look = style_of(shape)
            opacity = float(look.get("stroke-opacity", 1)) * float(look.get("opacity", 1))
            if look.get("fill", "none") != "none" or opacity > MOST_UNCONFIRMED_OPACITY:
                faults.append(f"{group.get('id')}: a ring drawn as a result (fill "
                              f"{look.get('fill', 'none')}, opacity {opacity:g})")
                break
    bars = {group.get("id"): group for group in groups(root, r"(cost|bytes-per-cycle)/.+")}
    for name, entry in cells_of(document)[0]:
        if GRID_CELL.match(name) or entry["ticks"] <= 0:
            continue
        confirmed = entry.get("confirmed", True)
        for view in ("cost", "bytes-per-cycle"):
            bar = bars.get(f"{view}/{name}")
            if bar is not None and looks_unconfirmed(bar, root) == confirmed:
                faults.append(f"{view}/{name}: " + (
                    "a confirmed floor's bar drawn grey and hatched, as no result" if confirmed
                    else "an unconfirmed floor's bar drawn as a result"))
    return faults


def axis_ticks(panel, letter):
    """The labelled ticks of a panel's axis ("x" or "y"): (value, place)."""
    found = []
    for tick in groups(panel, rf"{letter}tick_\d+"):
        label = label_of(tick)
        mark = next((use for use in tick.iter(f"{SVG}use") if use.get(letter)), None)
        if label is not None and PLAIN_NUMBER.match(label) and mark is not None:
            found.append((float(label), float(mark.get(letter))))
    return found


def vertices(group):
    """The (x, y) points a line's path runs through."""
    path = group.find(f"{SVG}path")
    d = path.get("d") if path is not None else ""
    return [(float(x), float(y)) for x, y in re.findall(rf"[ML] {NUMBER} {NUMBER}", d)]


def fast_band_faults(document, root, lowest, longest, band):
    """Whether every panel of a grid's short texts draws the fast band
    `band` (low, top, in core cycles) linear, at least FAST_BAND_HEIGHT of
    its height, with each floor in it where its figure puts it."""
    low, top = band
    cycle = document["context"]["ticks_per_core_cycle"]
    floors = {}
    for name, entry in cells_of(document)[0]:
        cell = GRID_CELL.match(name)
        if cell and lowest <= int(cell["length"]) <= longest and entry.get("confirmed", True) \
                and entry["ticks"] > 0:
            floors.setdefault(f"cost/{cell['routine']}/offset:{cell['offset']}", []).append(
                (int(cell["length"]), entry["ticks"] / cycle))
    faults = []
    for number, panel in enumerate(groups(root, r"axes_\d+"), 1):
        lines = groups(panel, r"cost/.+")
        if not lines:
            continue
        # The panel's first group is its background, as high as the panel.
        box = [y for _, y in vertices(panel.find(f"{SVG}g"))]
        height = max(box) - min(box)
        # Three ticks or more, on one straight line: a linear scale.
        ticks = [(value, y) for value, y in axis_ticks(panel, "y") if value <= top]
        if len(ticks) < 3:
            faults.append(f"panel {number}: {len(ticks)} labelled cost ticks up to the fast "
                          f"band's top {top:.3g}, too few to tell a linear scale")
            if len(ticks) < 2:
                continue
        # The straight line through the band's ticks, by least squares.
        mean_value = sum(value for value, _ in ticks) / len(ticks)
        mean_y = sum(y for _, y in ticks) / len(ticks)
        slope = sum((value - mean_value) * (y - mean_y) for value, y in ticks) \
            / sum((value - mean_value) ** 2 for value, _ in ticks)

        def place(value):
            return mean_y + slope * (value - mean_value)

        bent = [value for value, y in ticks if abs(y - place(value)) > PLACE_TOLERANCE]
        if bent:
            faults.append(f"panel {number}: the cost axis is not linear over the fast band "
                          f"({low:.3g}-{top:.3g}): ticks {bent} off its line")
            continue
        span = abs(place(top) - place(low))
        if span < FAST_BAND_HEIGHT * height:
            faults.append(f"panel {number}: the fast band ({low:.3g}-{top:.3g} cycles) takes "
                          f"{span / height:.0%} of the panel's height")
        for line in lines:
            points = [figure for _, figure in sorted(floors.get(line.get("id"), []))]
            drawn = vertices(line)
            if len(drawn) != len(points):
                continue
            off = [(figure, abs(y - place(figure))) for figure, (_, y) in zip(points, drawn)
                   if figure <= top and abs(y - place(figure)) > PLACE_TOLERANCE]
            if off:
                faults.append(f"{line.get('id')}: {len(off)} floors off their place in the band, "
                              f"{off[0][0]:.3g} by {off[0][1]:.1f} pt")
    return faults


def marks_faults(sweep, svg, lengths):
    lowest, longest = map(int, lengths.split("-")) if lengths else (0, float("inf"))
    with open(sweep, encoding="utf-8") as file:
        document = json.load(file)
    root = read_svg(svg)
    # A grid's short texts (lines of their cost) are drawn over a fast band.
    band = None
    cost_lines = [group.get("id") for group in groups(root, r"cost/[^/]+/offset:\d+")]
    if cost_lines:
        band = fast_band(document, lowest, longest,
                         {int(name.rsplit(":", 1)[1]) for name in cost_lines})
    expected, ratios, routines, offsets = expected_marks(document, lowest, longest, band)
    faults = unconfirmed_look_faults(document, root)
    if band is not None:
        faults += fast_band_faults(document, root, lowest, longest, band)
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
        # one mark, and its unconfirmed label one where it says so.
        if name.startswith(LINES) and offsets:
            drawn[name] = points(group)
        elif name.startswith("unconfirmed/") and not offsets:
            drawn[name] = int(re.match(r"unconfirmed( |$)", texts(group)) is not None)
        else:
            drawn[name] = marks(group)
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
