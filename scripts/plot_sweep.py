"""Pictures of a strlen_sweep JSON file.

A grid's sweep: cost per call and bytes per core cycle against text length,
one line per routine, one panel per start offset; where a cell's forks
settled at several costs (its states), a dot at each cost beside the cost
line, sized by how many forks found it. A workload run: bytes per core cycle
of each routine, independent calls beside chained ones, one panel per mix
and footprint; where a cell has several states, a tick across its bar at
each, as long as the share of the forks that found it. A comparison
(strlen_sweep compare --format json, or a sweep with --baseline): the ratio
of the floors against text length, one line per routine, one panel per start
offset, 1 marked, unsure cells hollow. Every panel labels its axes in plain
numbers (0.8, 1, 1.25, 4096), chosen for the range it shows. In an SVG
picture each line and bar has an id that says what it shows and where: a
line "cost/_strlen/offset:1", "bytes-per-cycle/_strlen/offset:1" or
"ratio/_strlen/offset:1", a bar "bytes-per-cycle/" and its cell's name; the
states of a line "states/_strlen/offset:1", of a bar "states/" and its
cell's name.

Run through scripts/plot, which installs matplotlib first:

    scripts/plot SWEEP.json [--output FILE.png|FILE.svg]
"""

import argparse
import math
import os
import re
import stat
import sys
import tempfile
import textwrap

# A sweep's cell names: "QorbStrLen1A/len:191/offset:1", or for a workload
# "QorbStrLen1A/mix:spec2017/footprint:16384/chained".
CELL_NAME = re.compile(r"^(?P<routine>[^/]+)/len:(?P<length>\d+)/offset:(?P<offset>\d+)$")
WORKLOAD_NAME = re.compile(r"^(?P<routine>[^/]+)/mix:(?P<mix>.+)/footprint:(?P<footprint>\d+)"
                           r"/(?P<dependence>independent|chained)$")
FORMATS = {".png": "png", ".svg": "svg"}
PANELS_PER_ROW = 4
# A workload picture's bar, in units of the space between two routines.
BAR_WIDTH = 0.38
# The sweep's routines in its own order, row 1 under both of its names: each
# keeps its colour in every picture, whichever routines a sweep measured.
KNOWN_ROUTINES = ["strlen", "strlen64Tavex", "QorbStrLen1A", "QorbStrLen2A", "quorv_szlen",
                  "StringLength_Mmx_Min", "StrSizeA", "_strlen"]
ROUTINE_ALIASES = {"lstrlenA": "strlen"}
# A quartile band narrower than this, relative to the minimum, would not
# show; it is left out so the lines stay clear.
VISIBLE_SPREAD = 0.03
# A state's dot in a grid picture: its area in square points per fork that
# found it, and its opacity, light enough that the floor's line shows
# through a crowd of them.
STATE_AREA_PER_FORK, STATE_ALPHA = 8, 0.45
# Sizes in inches: a panel, and the type of the title and the legend.
PANEL_WIDTH, PANEL_HEIGHT = 4.6, 3.6
TITLE_POINTS, LEGEND_POINTS = 11, 9
POINTS_PER_INCH = 72

# Round numbers a logarithmic axis may mark, finest first: steps of a third
# to a half of a doubling; 1, 2 and 5; decades. Each is the same read
# upwards or downwards from 1 (0.8 and 1.25, 0.5 and 2), so that faster
# and slower read alike on a ratio axis.
LOG_LADDERS = ((1, 1.25, 2, 2.5, 4, 5, 8), (1, 2, 5), (1,))
# The most ticks a logarithmic axis marks, and the most evenly spaced ones
# on a range too narrow for the finest ladder to mark three times.
MOST_LOG_TICKS, MOST_EVEN_TICKS = 10, 5
# The text length axis: linear to 16, where it marks these; beyond,
# powers of two, at most this many.
LINEAR_LENGTH_TICKS, MOST_LONG_LENGTH_TICKS = (0, 4, 8, 16), 4


# The verdicts of a comparison; a sweep against a baseline also marks the
# baseline's own cells "baseline".
VERDICTS = ("faster", "slower", "same", "unsure")
# The aggregates a picture draws: the floor and the quartiles.
DRAWN_AGGREGATES = ("min", "q1", "q3")
# Context members that only the title shows: each may be missing.
TITLE_TEXTS = ("host_name", "system", "processor", "date")
KIND_NAMES = {"grid": "grid", "workloads": "workload"}


class SweepError(Exception):
    """A file that is not a sweep's complete JSON."""


def is_number(value):
    """A finite JSON number. Python counts true and false as numbers and its
    JSON reader takes NaN and Infinity: none of them is one here."""
    return isinstance(value, (int, float)) and not isinstance(value, bool) \
        and math.isfinite(value)


def is_text(value):
    return isinstance(value, str)


def is_object(value):
    return isinstance(value, dict)


def is_list(value):
    return isinstance(value, list)


def is_whole(value, least=0):
    """A whole JSON number of at least `least` (true and false are none)."""
    return isinstance(value, int) and not isinstance(value, bool) and value >= least


def is_number_list(value):
    return is_list(value) and all(is_number(item) for item in value)


def is_ratio(value):
    """A ratio of two floors, or null for a cell that has none."""
    return value is None or is_number(value)


def shown(value):
    """A value of the file as one short line, for a message."""
    import json

    text = json.dumps(value)
    return text if len(text) <= 40 else text[:37] + "..."


class Checker:
    """Reads the members of a document of one kind ("a sweep", "a comparison"),
    each of the type it must have, and fails with one line naming the first
    that is missing or not of it."""

    def __init__(self, path, kind):
        self.path, self.kind = path, kind

    def fail(self, what):
        raise SweepError(f"{self.path} is not {self.kind}'s JSON: {what}")

    def member(self, holder, where, name, test, description, required=True):
        """holder[name], where `where` names the holder ("" for the whole
        document), checked by `test`; None when it may be missing and is."""
        if name not in holder:
            if required:
                self.fail(f"{where or 'the file'} has no {name}")
            return None
        value = holder[name]
        if not test(value):
            self.fail(f"{where + '.' if where else ''}{name} is {shown(value)}, not {description}")
        return value

    def cell(self, where, name):
        """The kind of the cell `name` names ("grid" or "workloads"), its key and
        its point: (routine, offset) and the length, or (routine, mix,
        footprint) and the dependence."""
        grid, workload = CELL_NAME.match(name), WORKLOAD_NAME.match(name)
        if grid:
            return "grid", (grid["routine"], int(grid["offset"])), int(grid["length"])
        if workload:
            return ("workloads", (workload["routine"], workload["mix"], int(workload["footprint"])),
                    workload["dependence"])
        self.fail(f"{where} names {shown(name)}, no grid or workload cell")


def read_document(path):
    """The JSON object in the file at `path`."""
    import json

    try:
        with open(path, "rb") as file:
            text = file.read()
    except OSError as error:
        raise SweepError(f"cannot read {path}: {error.strerror}") from None
    if not text.strip():
        raise SweepError(f"{path} is empty")
    try:
        document = json.loads(text)
    except (ValueError, UnicodeDecodeError) as error:
        raise SweepError(f"{path} is not complete JSON ({error})") from None
    except RecursionError:
        raise SweepError(f"{path} is JSON nested too deep to read") from None
    if not isinstance(document, dict):
        raise SweepError(f"{path} is not a sweep's JSON: it is {shown(document)}, not an object")
    return document


def read_input(path):
    """The picture the file at `path` asks for, read and checked whole: a
    comparison's ("ratios", title, ratios), a grid's ("grid", context, cells,
    unconfirmed, states) or a workload run's ("workloads", context, cells,
    unconfirmed, states), as read_comparison and read_sweep give them."""
    document = read_document(path)
    if "cells" in document:
        return read_comparison(path, document)
    if "benchmarks" in document:
        return read_sweep(path, document)
    raise SweepError(f"{path} is not a sweep's JSON: it holds neither benchmarks nor cells")


def read_context(check, document):
    """A sweep's context: the clock's two rates, and what the title shows."""
    context = check.member(document, "", "context", is_object, "an object")
    for field in ("ticks_per_core_cycle", "ticks_per_ns"):
        check.member(context, "context", field, lambda value: is_number(value) and value > 0,
                     "a number above 0")
    for field in TITLE_TEXTS:
        check.member(context, "context", field, is_text, "a text", required=False)
    check.member(context, "context", "repetitions", is_whole, "a whole number", required=False)
    check.member(context, "context", "forks", lambda value: is_whole(value, 1),
                 "a whole number above 0", required=False)
    return context


def read_states(check, entry, where):
    """A cell's states, the costs its forks' floors gather at: a list of
    (ticks, forks), as the sweep lists them, or None for a file of a sweep
    from before forks. Its forks' own floors and their median are checked
    beside it."""
    check.member(entry, where, "fork_floors", is_number_list, "a list of finite numbers",
                 required=False)
    check.member(entry, where, "fork_median", is_number, "a finite number", required=False)
    states = check.member(entry, where, "states", is_list, "a list", required=False)
    if states is None:
        return None
    read = []
    for index, state in enumerate(states):
        at = f"{where}.states[{index}]"
        if not is_object(state):
            check.fail(f"{at} is {shown(state)}, not an object")
        ticks = check.member(state, at, "ticks", is_number, "a finite number")
        check.member(state, at, "core_cycles", is_number, "a finite number")
        forks = check.member(state, at, "forks", lambda value: is_whole(value, 1),
                             "a whole number above 0")
        read.append((ticks, forks))
    return read


def read_sweep(path, document):
    """A sweep's picture. For a grid against a baseline, the ratios as
    read_comparison gives them; otherwise the sweep's kind ("grid" or
    "workloads"), its context, its cells, the cells whose minimum the sweep
    could not confirm, and the states of the cells that list them. A grid's
    cells are {(routine, offset): {length: figures}}, a workload run's
    {(routine, mix, footprint): {dependence: figures}}; figures hold the
    cell's min, q1 and q3 in ticks per call (a workload's also its mean
    length). Unconfirmed cells and states are keyed by the cell's key and
    point together: states {(routine, offset, length): [(ticks, forks)]}."""
    check = Checker(path, "a sweep")
    context = read_context(check, document)
    entries = check.member(document, "", "benchmarks", is_list, "a list")
    kind = None
    cells, names, unconfirmed, states = {}, {}, set(), {}
    baselines, ratios = set(), {}
    for index, entry in enumerate(entries):
        where = f"benchmarks[{index}]"
        if not isinstance(entry, dict):
            check.fail(f"{where} is {shown(entry)}, not an object")
        name = check.member(entry, where, "run_name", is_text, "a text")
        run_type = check.member(entry, where, "run_type",
                                lambda value: value in ("aggregate", "iteration"),
                                "aggregate or iteration")
        cell_kind, key, point = check.cell(f"{where}.run_name", name)
        if kind is None:
            kind = cell_kind
        elif cell_kind != kind:
            check.fail(f"{where} names a {KIND_NAMES[cell_kind]} cell among "
                       f"{KIND_NAMES[kind]} cells")
        if run_type != "aggregate":
            continue
        aggregate = check.member(entry, where, "aggregate_name", is_text, "a text")
        if aggregate not in DRAWN_AGGREGATES:
            continue
        figures = cells.setdefault(key, {}).setdefault(point, {})
        names[key + (point,)] = name
        if aggregate in figures:
            check.fail(f"{where} is the second {aggregate} of {shown(name)}")
        figures[aggregate] = check.member(entry, where, "ticks", is_number, "a finite number")
        if kind == "workloads":
            figures["mean_length"] = check.member(
                entry, where, "mean_length", lambda value: is_number(value) and value >= 0,
                "a number of 0 or more")
        if aggregate != "min":
            continue
        if check.member(entry, where, "confirmed", lambda value: isinstance(value, bool),
                        "true or false", required=False) is False:
            unconfirmed.add(key + (point,))
        cell_states = read_states(check, entry, where)
        if cell_states is not None:
            states[key + (point,)] = cell_states
        verdict = check.member(entry, where, "verdict",
                               lambda value: value in VERDICTS or value == "baseline",
                               "a verdict", required=False)
        if verdict == "baseline":
            baselines.add(key[0])
        elif verdict is not None:
            ratio = check.member(entry, where, "ratio", is_ratio, "a finite number or null")
            if kind == "grid":
                ratios.setdefault(key, {})[point] = (ratio, verdict == "unsure")
    for key, points in cells.items():
        for point, figures in points.items():
            for aggregate in DRAWN_AGGREGATES:
                if aggregate not in figures:
                    check.fail(f"{shown(names[key + (point,)])} has no {aggregate}")
    if not cells:
        check.fail("it holds no cell's minimum and quartiles")
    if len(baselines) > 1:
        listed = ", ".join(shown(routine) for routine in sorted(baselines))
        check.fail(f"it has {len(baselines)} baselines ({listed})")
    if baselines and kind == "grid":
        return "ratios", f"each routine against {baselines.pop()}, in one sweep", ratios
    return kind, context, cells, unconfirmed, states


def read_comparison(path, document):
    """A comparison's picture (strlen_sweep compare --format json): its title
    and {(routine, offset): {length: (ratio, unsure)}} for its grid cells,
    the ratio None for a cell that has none (a floor of no cost)."""
    check = Checker(path, "a comparison")
    context = check.member(document, "", "context", is_object, "an object")
    old, new = (check.member(context, "context", field, is_text, "a text", required=False)
                or field for field in ("old", "new"))
    entries = check.member(document, "", "cells", is_list, "a list")
    ratios, names = {}, set()
    for index, entry in enumerate(entries):
        where = f"cells[{index}]"
        if not isinstance(entry, dict):
            check.fail(f"{where} is {shown(entry)}, not an object")
        name = check.member(entry, where, "name", is_text, "a text")
        kind, key, point = check.cell(f"{where}.name", name)
        if name in names:
            check.fail(f"{where} names {shown(name)} a second time")
        names.add(name)
        ratio = check.member(entry, where, "ratio", is_ratio, "a finite number or null")
        verdict = check.member(entry, where, "verdict", lambda value: value in VERDICTS,
                               "a verdict")
        if kind == "grid":
            ratios.setdefault(key, {})[point] = (ratio, verdict == "unsure")
    if not ratios:
        check.fail("it holds no grid cell")
    return "ratios", f"{new} against {old}", ratios


def tidy(value):
    """`value` without the float's noise in its last digits (0.30000000000000004)."""
    return float(f"{value:.10g}")


def plain_number(value):
    """A tick's value as a plain decimal: 0.8, 1, 1.25, 4096, never 2 × 10^0."""
    return f"{tidy(value):.10f}".rstrip("0").rstrip(".") or "0"


def even_ticks(low, high):
    """Round decimals evenly spaced from low to high, at most MOST_EVEN_TICKS
    of them (0.96, 0.98, 1, 1.02, 1.04): a step of 1, 2, 2.5 or 5 times a
    power of ten, the smallest that keeps to that."""
    power = math.floor(math.log10((high - low) / MOST_EVEN_TICKS))
    while True:
        for step in (1, 2, 2.5, 5):
            size = step * 10.0 ** power
            ticks = [tidy(k * size) for k in range(math.ceil(low / size),
                                                   math.floor(high / size) + 1)]
            if len(ticks) <= MOST_EVEN_TICKS:
                return ticks
        power += 1


def log_ticks(low, high):
    """Ticks for a logarithmic axis that shows low to high: the finest of the
    LOG_LADDERS that puts at most MOST_LOG_TICKS in view (every second decade
    or fewer where even decades put more); where the finest puts fewer than
    three there, a range narrower than about 1.6 times, even steps."""
    if not (0 < low < high and math.isfinite(high)):
        return []
    powers = range(math.floor(math.log10(low)), math.ceil(math.log10(high)) + 1)
    ladders = [[tick for tick in (tidy(step * 10.0 ** power) for power in powers for step in ladder)
                if low <= tick <= high] for ladder in LOG_LADDERS]
    if len(ladders[0]) < 3:
        return even_ticks(low, high)
    for ticks in ladders:
        if len(ticks) <= MOST_LOG_TICKS:
            return ticks
    decades = ladders[-1]
    return decades[::math.ceil(len(decades) / MOST_LOG_TICKS)]


def length_ticks(low, high):
    """Ticks for the text length axis, linear to 16 and logarithmic beyond:
    LINEAR_LENGTH_TICKS, then 32, 64, 128..., or every second, fourth...
    power of two where more than MOST_LONG_LENGTH_TICKS would show."""
    linear = [tick for tick in LINEAR_LENGTH_TICKS if low <= tick <= high]
    stride = 1
    while True:
        beyond = []
        tick = 16 * 2 ** stride
        while tick <= high:
            beyond.append(tick)
            tick *= 2 ** stride
        if len(beyond) <= MOST_LONG_LENGTH_TICKS:
            return linear + beyond
        stride *= 2


def mark_plainly(axis, ticks, minor_ticks=True):
    """Gives `axis` (an Axes' xaxis or yaxis) the ticks that `ticks`(low,
    high) chooses for whatever range it shows when drawn, labelled in plain
    numbers; its minor ticks, if kept, unlabelled."""
    from matplotlib.ticker import FuncFormatter, Locator, NullFormatter, NullLocator

    class Plain(Locator):
        def __call__(self):
            return self.tick_values(*self.axis.get_view_interval())

        def tick_values(self, vmin, vmax):
            return ticks(*sorted((vmin, vmax)))

    axis.set_major_locator(Plain())
    axis.set_major_formatter(FuncFormatter(lambda value, _: plain_number(value)))
    axis.set_minor_formatter(NullFormatter())
    if not minor_ticks:
        axis.set_minor_locator(NullLocator())


def draw_ratios(title, ratios):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.lines import Line2D

    routines, colours, dashes = routine_styles(routine for routine, _ in ratios)
    offsets = sorted({offset for _, offset in ratios})
    columns = min(len(offsets), PANELS_PER_ROW)
    rows = math.ceil(len(offsets) / columns)
    figure, axes = plt.subplots(rows, columns, squeeze=False,
                                figsize=(PANEL_WIDTH * columns + 0.4, PANEL_HEIGHT * rows))
    for panel, offset in enumerate(offsets):
        axis = axes[panel // columns][panel % columns]
        axis.axhline(1, color="black", linewidth=0.8)
        for routine in routines:
            lengths = ratios.get((routine, offset))
            if not lengths:
                continue
            xs = sorted(lengths)
            # A cell without a ratio (null, or a floor of no cost) has no point
            # on the log scale: the line breaks there.
            ys = [lengths[x][0] if lengths[x][0] is not None and lengths[x][0] > 0 else math.nan
                  for x in xs]
            axis.plot(xs, ys, color=colours[routine], linestyle=dashes[routine], linewidth=1.4,
                      gid=f"ratio/{routine}/offset:{offset}")
            points = [(x, y, lengths[x][1]) for x, y in zip(xs, ys) if not math.isnan(y)]
            sure = [(x, y) for x, y, doubtful in points if not doubtful]
            unsure = [(x, y) for x, y, doubtful in points if doubtful]
            if sure:
                axis.scatter([x for x, _ in sure], [y for _, y in sure], color=colours[routine],
                             s=10, zorder=3)
            if unsure:
                axis.scatter([x for x, _ in unsure], [y for _, y in unsure], facecolors="none",
                             edgecolors=colours[routine], s=22, linewidths=1, zorder=3)
        axis.set_xscale("symlog", linthresh=16, linscale=0.6)
        axis.set_yscale("log")
        mark_plainly(axis.xaxis, length_ticks, minor_ticks=False)
        mark_plainly(axis.yaxis, log_ticks)
        axis.set_xlim(left=0)
        axis.set_title(f"start offset {offset} (address mod 16)", fontsize=10)
        axis.set_xlabel("text length (bytes; linear to 16, then log)", fontsize=9)
        axis.set_ylabel("ratio of the floors (log scale)", fontsize=9)
        axis.grid(True, which="major", alpha=0.3)
        axis.tick_params(labelsize=8)
    for panel in range(len(offsets), rows * columns):
        axes[panel // columns][panel % columns].set_visible(False)
    handles = [Line2D([], [], color=colours[routine], linestyle=dashes[routine], linewidth=2)
               for routine in routines]
    labels = [legend_label(routine) for routine in routines]
    handles.append(Line2D([], [], color="grey", marker="o", markerfacecolor="none",
                          linestyle="none"))
    labels.append("unsure")
    finish_layout(figure, f"strlen_sweep: {title}; below 1 faster, above 1 slower",
                  handles, labels)
    return figure


def in_order_of_appearance(names):
    """Each name once, in the order it first appears: the sweep's own order."""
    return list(dict.fromkeys(names))


def routine_styles(routines):
    """The routines in the sweep's order, and a colour and a dash for each:
    each known routine keeps its own in every picture."""
    import matplotlib.pyplot as plt

    def rank(routine):
        name = ROUTINE_ALIASES.get(routine, routine)
        return KNOWN_ROUTINES.index(name) if name in KNOWN_ROUTINES else len(KNOWN_ROUTINES)

    routines = sorted(in_order_of_appearance(routines), key=rank)
    palette = plt.get_cmap("tab10").colors
    unknown = [routine for routine in routines if rank(routine) == len(KNOWN_ROUTINES)]
    slots = {routine: rank(routine) if routine not in unknown
             else len(KNOWN_ROUTINES) + unknown.index(routine) for routine in routines}
    colours = {routine: palette[slot % len(palette)] for routine, slot in slots.items()}
    # Neighbours in the sweep's order often run close together (the two
    # byte-test scanners, the two aligned-block SSE2 scanners): every other
    # one is dashed, so a line drawn over another still shows.
    dashes = {routine: "-" if slot % 2 == 0 else (0, (4, 2)) for routine, slot in slots.items()}
    return routines, colours, dashes


def legend_label(routine):
    # matplotlib leaves out labels that start with "_" (_strlen): a zero-width
    # space in front keeps them.
    return "\u200b" + routine if routine.startswith("_") else routine


def machine_line(context):
    machine = context.get("processor") or "unknown processor"
    host = context.get("host_name") or "unknown host"
    system = context.get("system") or ""
    date = str(context.get("date", ""))[:10]
    return (f"{host} ({system}, {machine}), {date}; "
            f"{context['ticks_per_core_cycle']:.3f} time-stamp ticks per core cycle, "
            f"{context['ticks_per_ns']:.3f} ticks per ns")


def finish_layout(figure, title, handles, labels):
    """Puts the title, wrapped to the figure's width, at the top and the legend
    in as many rows as it needs at the bottom, and fits the panels between, so
    that none of them runs over another or off the figure."""
    width = figure.get_figwidth()
    # About half an em per character of the title's type.
    characters = max(20, int(width * POINTS_PER_INCH / (TITLE_POINTS * 0.55)))
    lines = [wrapped for line in title.split("\n")
             for wrapped in textwrap.wrap(line, characters)]
    heading = figure.suptitle("\n".join(lines), fontsize=TITLE_POINTS, va="top")
    # The panels' rectangle below leaves the title its room: tight_layout
    # would leave it again below that and squeeze the panels.
    heading.set_in_layout(False)
    title_height = (heading.get_window_extent(figure.canvas.get_renderer()).height
                    / figure.dpi + 0.15)
    longest_label = max(len(label) for label in labels)
    column_width = (longest_label * 0.55 * LEGEND_POINTS + 40) / POINTS_PER_INCH
    columns = max(1, min(len(labels), int((width - 0.4) / column_width)))
    rows = math.ceil(len(labels) / columns)
    legend_height = (rows * 1.5 * LEGEND_POINTS) / POINTS_PER_INCH + 0.2

    height = figure.get_figheight() + title_height + legend_height
    figure.set_figheight(height)
    heading.set_y(1 - 0.08 / height)
    figure.legend(handles, labels, loc="lower center", ncol=columns, fontsize=LEGEND_POINTS,
                  frameon=False, bbox_to_anchor=(0.5, 0.05 / height))
    figure.tight_layout(rect=(0, legend_height / height, 1, 1 - title_height / height))


def layout_problems(figure):
    """What of the figure's title, legend and panels runs off the figure or
    over another: a list of sentences, empty when the layout holds."""
    figure.canvas.draw()
    renderer = figure.canvas.get_renderer()
    whole = figure.bbox
    boxes = [("the title", figure._suptitle.get_window_extent(renderer))]
    boxes += [(f"legend {i + 1}", legend.get_window_extent(renderer))
              for i, legend in enumerate(figure.legends)]
    boxes += [(f"panel {i + 1}", axis.get_tightbbox(renderer))
              for i, axis in enumerate(figure.axes) if axis.get_visible()]
    problems = []
    for name, box in boxes:
        if box.x0 < whole.x0 - 1 or box.x1 > whole.x1 + 1 or box.y0 < whole.y0 - 1 \
                or box.y1 > whole.y1 + 1:
            problems.append(f"{name} runs off the figure")
    for i, (name, box) in enumerate(boxes):
        for other, other_box in boxes[i + 1:]:
            if (name.startswith("panel") and other.startswith("panel")):
                continue
            if box.overlaps(other_box):
                problems.append(f"{name} runs over {other}")
    return problems


def several_states(states, cell):
    """The states of `cell` where it has more than one, else none: a cell
    whose forks all settled at one cost has nothing to show beside its floor."""
    found = states.get(cell, ())
    return found if len(found) > 1 else ()


def forks_of(context, states):
    """How many forks the sweep ran: the context's count, or for a file
    without it the most forks a cell's states add up to."""
    return context.get("forks") or max((sum(forks for _, forks in found)
                                        for found in states.values()), default=1)


def floor_text(context):
    """What a cell's floor is the least of: the title's first words."""
    text = f"floor of at least {context.get('repetitions', '?')} measurements per cell"
    forks = context.get("forks")
    return f"{text} in {forks} forks" if forks and forks > 1 else text


def draw_grid(context, cells, unconfirmed, states):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.lines import Line2D

    ticks_per_cycle = context["ticks_per_core_cycle"]
    routines, colours, dashes = routine_styles(routine for routine, _ in cells)
    offsets = sorted({offset for _, offset in cells})
    columns = min(len(offsets), PANELS_PER_ROW)
    rows_per_view = math.ceil(len(offsets) / columns)
    figure, axes = plt.subplots(2 * rows_per_view, columns, squeeze=False,
                                figsize=(PANEL_WIDTH * columns + 0.4,
                                         PANEL_HEIGHT * 2 * rows_per_view))
    # Each view's label, its figure of a length and a cost, its scale, and the
    # start of its lines' ids.
    views = (
        ("cost per call (core cycles, log scale)", lambda length, cycles: cycles, "log", "cost"),
        ("bytes per core cycle", lambda length, cycles: length / cycles, "linear",
         "bytes-per-cycle"),
    )
    for view_index, (label, value, y_scale, view_id) in enumerate(views):
        view_axes = []
        for panel, offset in enumerate(offsets):
            axis = axes[view_index * rows_per_view + panel // columns][panel % columns]
            view_axes.append(axis)
            for routine in routines:
                lengths = cells.get((routine, offset))
                if not lengths:
                    continue
                xs = sorted(length for length in lengths
                            if y_scale == "log" or length > 0)
                xs = [x for x in xs if lengths[x]["min"] > 0]
                if not xs:
                    continue
                in_cycles = {x: {k: v / ticks_per_cycle for k, v in lengths[x].items()}
                             for x in xs}
                # Bytes per cycle grows as the cost falls: the fastest (minimum) cost
                # gives the top of the band.
                best = [value(x, in_cycles[x]["min"]) for x in xs]
                axis.plot(xs, best, color=colours[routine], linestyle=dashes[routine],
                          linewidth=1.4, gid=f"{view_id}/{routine}/offset:{offset}")
                # Where the forks settled at several costs: a dot at each, its
                # area the forks that found it, drawn under the floor's line
                # (a cost of no ticks or below has no place on the log scale).
                dots = [(x, ticks / ticks_per_cycle, forks) for x in xs
                        for ticks, forks in several_states(states, (routine, offset, x))
                        if ticks > 0]
                if view_id == "cost" and dots:
                    axis.scatter([x for x, _, _ in dots], [cycles for _, cycles, _ in dots],
                                 s=[STATE_AREA_PER_FORK * forks for _, _, forks in dots],
                                 color=colours[routine], alpha=STATE_ALPHA, linewidths=0,
                                 zorder=1.5, gid=f"states/{routine}/offset:{offset}")
                # An unconfirmed floor: a hollow ring on the line.
                doubtful = [(x, b) for x, b in zip(xs, best) if (routine, offset, x) in unconfirmed]
                if doubtful:
                    axis.scatter([x for x, _ in doubtful], [b for _, b in doubtful],
                                 facecolors="none", edgecolors=colours[routine], s=22,
                                 linewidths=1, zorder=3)
                low = [value(x, in_cycles[x]["q1"]) for x in xs]
                high = [value(x, in_cycles[x]["q3"]) for x in xs]
                if any(abs(h - l) > VISIBLE_SPREAD * abs(b) for l, h, b in zip(low, high, best)):
                    axis.fill_between(xs, low, high, color=colours[routine], alpha=0.15,
                                      linewidth=0)
            axis.set_xscale("symlog", linthresh=16, linscale=0.6)
            axis.set_yscale(y_scale)
            mark_plainly(axis.xaxis, length_ticks, minor_ticks=False)
            if y_scale == "log":
                mark_plainly(axis.yaxis, log_ticks)
            axis.set_xlim(left=0)
            if y_scale == "linear":
                axis.set_ylim(bottom=0)
            axis.set_title(f"start offset {offset} (address mod 16)", fontsize=10)
            axis.set_xlabel("text length (bytes; linear to 16, then log)", fontsize=9)
            axis.set_ylabel(label, fontsize=9)
            axis.grid(True, which="major", alpha=0.3)
            axis.tick_params(labelsize=8)
        # One scale across a view, so that panels compare at a glance.
        bottom = min(axis.get_ylim()[0] for axis in view_axes)
        ceiling = max(axis.get_ylim()[1] for axis in view_axes)
        for axis in view_axes:
            axis.set_ylim(bottom, ceiling)
        for panel in range(len(offsets), rows_per_view * columns):
            axes[view_index * rows_per_view + panel // columns][panel % columns].set_visible(False)

    drawn_states = any(several_states(states, cell) for cell in states)
    title = (f"strlen_sweep: {floor_text(context)}, quartiles as a light band where wide"
             + ("; where a cell's forks settled at several costs, a dot at each, "
                "sized by the forks that found it" if drawn_states else "")
             + f"\n{machine_line(context)}")
    handles = [Line2D([], [], color=colours[routine], linestyle=dashes[routine], linewidth=2)
               for routine in routines]
    labels = [legend_label(routine) for routine in routines]
    if unconfirmed:
        handles.append(Line2D([], [], color="grey", marker="o", markerfacecolor="none",
                              linestyle="none"))
        labels.append("floor not confirmed")
    if drawn_states:
        forks = forks_of(context, states)
        for count in sorted({1, (forks + 1) // 2, forks}):
            handles.append(Line2D([], [], color="grey", alpha=STATE_ALPHA, marker="o",
                                  markersize=math.sqrt(STATE_AREA_PER_FORK * count),
                                  markeredgewidth=0, linestyle="none"))
            labels.append(f"cost {count} fork{'s' if count > 1 else ''} found")
    finish_layout(figure, title, handles, labels)
    return figure


def footprint_text(footprint):
    """16K, 16M, 1000: a footprint as a user writes it."""
    for unit, suffix in ((1024 * 1024, "M"), (1024, "K")):
        if footprint % unit == 0:
            return f"{footprint // unit}{suffix}"
    return str(footprint)


def draw_workloads(context, cells, unconfirmed, states):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.lines import Line2D
    from matplotlib.patches import Patch

    ticks_per_cycle = context["ticks_per_core_cycle"]
    routines, colours, _ = routine_styles(routine for routine, _, _ in cells)
    panels = sorted({(mix, footprint) for _, mix, footprint in cells},
                    key=lambda panel: (in_order_of_appearance(m for _, m, _ in cells).index(panel[0]),
                                       panel[1]))
    columns = min(len(panels), PANELS_PER_ROW)
    rows = math.ceil(len(panels) / columns)
    figure, axes = plt.subplots(rows, columns, squeeze=False,
                                figsize=(max(PANEL_WIDTH, 0.55 * len(routines) + 1.2) * columns
                                         + 0.4, PANEL_HEIGHT * rows))
    ceiling = 0
    for panel, (mix, footprint) in enumerate(panels):
        axis = axes[panel // columns][panel % columns]
        for position, routine in enumerate(routines):
            dependences = cells.get((routine, mix, footprint), {})
            for shift, dependence in ((-0.2, "independent"), (0.2, "chained")):
                figures = dependences.get(dependence)
                if not figures or figures["min"] <= 0:
                    continue
                bytes_per_cycle = figures["mean_length"] / (figures["min"] / ticks_per_cycle)
                ceiling = max(ceiling, bytes_per_cycle)
                doubtful = (routine, mix, footprint, dependence) in unconfirmed
                name = f"{routine}/mix:{mix}/footprint:{footprint}/{dependence}"
                axis.bar(position + shift, bytes_per_cycle, width=BAR_WIDTH,
                         color=colours[routine],
                         alpha=1 if dependence == "independent" else 0.45,
                         hatch="//" if dependence == "chained" else None,
                         edgecolor="black" if doubtful else colours[routine],
                         linestyle="--" if doubtful else "-", linewidth=0.8,
                         gid=f"bytes-per-cycle/{name}")
                # Where the forks settled at several costs: a tick across the
                # bar at each, as long as the share of the forks that found it.
                found = [(figures["mean_length"] / (ticks / ticks_per_cycle), forks)
                         for ticks, forks in several_states(states, (routine, mix, footprint,
                                                                     dependence))
                         if ticks > 0]
                if found:
                    forks = sum(forks for _, forks in found)
                    half_widths = [BAR_WIDTH / 2 * count / forks for _, count in found]
                    axis.hlines([level for level, _ in found],
                                [position + shift - half for half in half_widths],
                                [position + shift + half for half in half_widths],
                                colors="black", linewidth=1.6, zorder=3,
                                gid=f"states/{name}")
                    ceiling = max([ceiling] + [level for level, _ in found])
        axis.set_xticks(range(len(routines)))
        axis.set_xticklabels(routines, rotation=40, ha="right", fontsize=8)
        axis.set_title(f"mix {mix}, texts over {footprint_text(footprint)}", fontsize=10)
        axis.set_ylabel("bytes per core cycle\n(mean length / floor)", fontsize=9)
        axis.grid(True, axis="y", alpha=0.3)
        axis.tick_params(axis="y", labelsize=8)
    for axis in figure.axes:
        axis.set_ylim(0, ceiling * 1.08 or 1)
    for panel in range(len(panels), rows * columns):
        axes[panel // columns][panel % columns].set_visible(False)

    drawn_states = any(several_states(states, cell) for cell in states)
    title = (f"strlen_sweep workloads: {floor_text(context)}; "
             f"independent calls (throughput) beside chained ones (latency)"
             + ("; where a cell's forks settled at several costs, a tick at each, as long "
                "as the share of the forks that found it" if drawn_states else "")
             + f"\n{machine_line(context)}")
    handles = [Patch(facecolor="grey"), Patch(facecolor="grey", alpha=0.45, hatch="//")]
    labels = ["independent calls", "chained calls"]
    if unconfirmed:
        handles.append(Patch(facecolor="white", edgecolor="black", linestyle="--"))
        labels.append("floor not confirmed")
    if drawn_states:
        handles.append(Line2D([], [], color="black", linewidth=1.6))
        labels.append("cost some forks found")
    finish_layout(figure, title, handles, labels)
    return figure


class Destination:
    """Where the picture goes, opened before anything is drawn: a device or FIFO
    written in place, or a temporary file beside the target (the end of any
    symbolic links) that takes the target's place whole, with its permissions."""

    def __init__(self, path):
        self.path = path
        self.target = os.path.realpath(path)
        self.temporary = None
        try:
            status = os.stat(self.target)
        except FileNotFoundError:
            status = None
        except OSError as error:
            raise DestinationError(f"cannot write '{path}': {error.strerror}") from None
        if status is not None and stat.S_ISDIR(status.st_mode):
            raise DestinationError(f"cannot write '{path}': it is a folder")
        try:
            if status is not None and not stat.S_ISREG(status.st_mode):
                # Written in place: nothing is created, truncated or renamed.
                self.file = os.fdopen(os.open(self.target, os.O_WRONLY | os.O_NOCTTY), "wb")
                return
            handle, self.temporary = tempfile.mkstemp(dir=os.path.dirname(self.target),
                                                      prefix=os.path.basename(self.target) + ".",
                                                      suffix=".partial")
        except OSError as error:
            raise DestinationError(f"cannot write '{path}': {error.strerror}") from None
        if status is not None:
            # Keeping the owner needs privilege, the group only membership.
            for owner, group in ((status.st_uid, status.st_gid), (-1, status.st_gid)):
                try:
                    os.fchown(handle, owner, group)
                    break
                except OSError:
                    pass
            os.fchmod(handle, stat.S_IMODE(status.st_mode))
        else:
            umask = os.umask(0)
            os.umask(umask)
            os.fchmod(handle, 0o666 & ~umask)
        self.file = os.fdopen(handle, "wb")

    def save(self, figure, image_format):
        try:
            with self.file:
                figure.savefig(self.file, format=image_format, dpi=110)
            if self.temporary is not None:
                os.replace(self.temporary, self.target)
                self.temporary = None
        except OSError as error:
            raise DestinationError(f"cannot write '{self.path}': {error.strerror}") from None

    def discard(self):
        """Closes the file and removes the temporary one, if still there."""
        self.file.close()
        if self.temporary is not None and os.path.exists(self.temporary):
            os.remove(self.temporary)
        self.temporary = None


class DestinationError(Exception):
    """A place the picture cannot be written to."""


def main(argv):
    parser = argparse.ArgumentParser(
        prog="plot",
        description="Draws a strlen_sweep JSON file: for a grid, cost per call and bytes per "
                    "core cycle against text length, one line per routine, one panel per start "
                    "offset, a dot at each cost a cell's forks settled at where there are "
                    "several; for workloads, each routine's bytes per core cycle, independent "
                    "calls beside chained ones, one panel per mix and footprint, a tick at each "
                    "such cost; for a comparison (strlen_sweep compare --format json, or a "
                    "sweep with --baseline), the ratio of the floors against text length.")
    parser.add_argument("sweep", help="a JSON file written by strlen_sweep --format json")
    parser.add_argument("--output", help="the picture: .png or .svg "
                                         "(default: the sweep's name with .png)")

    def fail(message):
        print(f"plot: {message}", file=sys.stderr)
        sys.exit(2)

    parser.error = fail
    arguments = parser.parse_args(argv)
    output = arguments.output or os.path.splitext(arguments.sweep)[0] + ".png"
    image_format = FORMATS.get(os.path.splitext(output)[1].lower())
    if image_format is None:
        fail(f"cannot tell the picture's format from '{output}': name it .png or .svg")
    # The whole input is read and checked before anything is created.
    try:
        picture = read_input(arguments.sweep)
    except SweepError as error:
        fail(str(error))
    try:
        destination = Destination(output)
    except DestinationError as error:
        fail(str(error))
    try:
        if picture[0] == "ratios":
            figure = draw_ratios(*picture[1:])
        elif picture[0] == "grid":
            figure = draw_grid(*picture[1:])
        else:
            figure = draw_workloads(*picture[1:])
        destination.save(figure, image_format)
    except DestinationError as error:
        print(f"plot: {error}", file=sys.stderr)
        return 1
    finally:
        destination.discard()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
