"""The plot's layouts, drawn from made-up sweeps: for a grid of 1, 2, 4 and 16
start offsets and of one and of nine routines, of short texts or long ones
alone and of a single length in each range, for workloads of one to five
mixes and footprints, both with cells of several states, and for ratios over
ranges from a few percent to a millionfold, each picture is split into the
parts named (short and long texts apart, at most four panels to a picture),
and in every part the title is one line and stays clear of the legend and
the panels, nothing runs off the picture, the panels start close below the
title and are no smaller than a reader needs, the picture is no wider than
a README shows it, and every panel labels at least two ticks of each axis of
numbers, in plain numbers (0.8, 1.25, 4096, never 2 x 10^0) that do not run
over each other.

    plot_layout_check.py SCRIPTS_FOLDER

Prints each layout that does not hold, and exits 1 if any does not."""

import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[1])

from pictures import destination, grid, ratios, style, workloads  # noqa: E402
from pictures.sweep_file import Cell, Grid, Ratio, Ratios, Workloads  # noqa: E402

CONTEXT = {"ticks_per_core_cycle": 0.753, "ticks_per_ns": 2.445, "repetitions": 9,
           "forks": 6, "host_name": "a host with a long name", "system": "Linux",
           "processor": "AMD EPYC 7B13 64-Core Processor", "date": "2026-12-22"}
ROUTINES = style.KNOWN_ROUTINES + ["MyOwnRoutine"]
LENGTHS = (0, 1, 8, 16, 40, 64, 191, 1024, 4096)
# The widest picture a README shows whole, in pixels, and the smallest panel
# whose lines and labels a reader can still tell apart, in inches.
WIDEST_PICTURE = 1000
SMALLEST_PANEL = (3.2, 1.9)


def cell(cost, confirmed=True, **more):
    """A cell of the floor `cost` with three states of six forks, the floor's
    the second, one of them found by one fork alone."""
    return Cell(cost, cost * 1.01, cost * 1.04, confirmed,
                ((cost * 0.9, 1), (cost, 3), (cost * 1.25, 2)), **more)


def made_grid(offsets, routines, lengths=LENGTHS):
    cells = {(routine, offset): {length: cell(4 + length / (r + 1), confirmed=length != 40)
                                 for length in lengths}
             for r, routine in enumerate(routines) for offset in offsets}
    return grid.pictures(Grid(CONTEXT, cells))


def made_workloads(count, routines):
    cells = {}
    for w in range(count):
        for r, routine in enumerate(routines):
            cells[(routine, "spec2017" if w % 2 == 0 else "uniform:1-64", 16384 << (4 * w))] = {
                dependence: cell(10 + r + 5 * w, confirmed=r != 1, mean_length=12.9,
                                 aligned_starts=routine == "StrSizeA")
                for dependence in ("independent", "chained")}
    return workloads.pictures(Workloads(CONTEXT, cells))


def made_ratios(low_and_high, longest):
    """Three routines' ratios at two offsets, spread evenly on the log scale
    from `low` to `high` over lengths up to `longest`, each with an interval."""
    low, high = low_and_high
    lengths = [0, 1, 8, 16, 64, 191, 1024, 4096, 65536, 1048576]
    lengths = [length for length in lengths if length <= longest]
    steps = len(lengths) * 3 - 1
    cells = {}
    for r, routine in enumerate(ROUTINES[:3]):
        for offset in (0, 1):
            cells[(routine, offset)] = {}
            for i, length in enumerate(lengths):
                ratio = low * (high / low) ** ((r + 3 * i) / steps)
                cells[(routine, offset)][length] = Ratio(ratio, i % 3 == 0,
                                                         (ratio / 1.02, ratio * 1.02))
    return ratios.pictures(Ratios("made-up ratios", cells))


# A tick label as matplotlib keeps it, plain or as math text.
MATH_TEXT = re.compile(r"^\$\\mathdefault\{(?P<text>.*)\}\$$")
PLAIN_NUMBER = re.compile(r"^[0-9]+(\.[0-9]+)?$")


def tick_problems(figure, axes):
    """What of the tick labels of each panel's axes (`axes`: "x", "y" or
    "xy") is not two or more plain numbers clear of each other."""
    renderer = figure.canvas.get_renderer()
    problems = []
    panels = [axis for axis in figure.axes if axis.get_visible()]
    for number, panel in enumerate(panels, 1):
        for letter in axes:
            # The ticks drawn, major and minor: those in view.
            ticks = getattr(panel, f"{letter}axis")._update_ticks()
            labels = [tick.label1 for tick in ticks
                      if tick.label1.get_visible() and tick.label1.get_text()]
            texts = [MATH_TEXT.sub(r"\g<text>", label.get_text()) for label in labels]
            if len(labels) < 2:
                problems.append(f"panel {number} labels {len(labels)} {letter} ticks {texts}")
            odd = [text for text in texts if not PLAIN_NUMBER.match(text)]
            if odd:
                problems.append(f"panel {number} labels {letter} ticks {odd}")
            boxes = [label.get_window_extent(renderer) for label in labels]
            if any(box.overlaps(other) for i, box in enumerate(boxes) for other in boxes[i + 1:]):
                problems.append(f"panel {number}'s {letter} tick labels {texts} run over each other")
    return problems


# The most room between the title and the highest panel, in inches: more is
# room the panels could have had.
MOST_TITLE_GAP = 0.3


def gap_problems(figure):
    """Whether room is left unused between the title and the panels."""
    renderer = figure.canvas.get_renderer()
    title = figure._suptitle.get_window_extent(renderer)
    highest = max(axis.get_tightbbox(renderer).y1 for axis in figure.axes if axis.get_visible())
    gap = (title.y0 - highest) / figure.dpi
    return [f"{gap:.2f} in between the title and the panels"] if gap > MOST_TITLE_GAP else []


def size_problems(figure):
    """Whether the picture is wider than a README shows it, its title more
    than one line, or a panel smaller than a reader needs."""
    problems = []
    width = figure.get_figwidth() * destination.DOTS_PER_INCH
    if width > WIDEST_PICTURE:
        problems.append(f"{width:.0f} pixels wide")
    if "\n" in figure._suptitle.get_text():
        problems.append(f"a title of several lines: {figure._suptitle.get_text()!r}")
    for number, axis in enumerate((axis for axis in figure.axes if axis.get_visible()), 1):
        box = axis.get_position()
        size = (box.width * figure.get_figwidth(), box.height * figure.get_figheight())
        if size[0] < SMALLEST_PANEL[0] or size[1] < SMALLEST_PANEL[1]:
            problems.append(f"panel {number} is {size[0]:.1f} by {size[1]:.1f} in")
    return problems


def offset_parts(offsets):
    """The parts a grid or ratios of these offsets and of short and long texts
    are drawn in."""
    groups = [offsets[i:i + 4] for i in range(0, len(offsets), 4)]
    names = [""] if len(groups) == 1 else [f"-offsets-{group[0]}-{group[-1]}" for group in groups]
    return [f"{part}{name}" for part in ("short", "long") for name in names]


# Each case: its name, its pictures, the names of their parts and the axes
# of numbers in their panels.
cases = [(f"grid of {len(offsets)} offsets, {count} routines",
          lambda offsets=offsets, count=count: made_grid(offsets, ROUTINES[:count]),
          offset_parts(offsets), "xy")
         for offsets in ([0], [0, 1], [0, 1, 4, 7], list(range(16)))
         for count in (1, 9)]
cases += [(f"grid of the lengths {lengths}",
           lambda lengths=lengths: made_grid([0, 1], ROUTINES[:3], lengths), parts, "xy")
          for lengths, parts in (((0, 8, 20), ["short"]), ((191, 1024), ["long"]),
                                 ((0, 100), ["short", "long"]), ((64,), ["short"]))]
cases += [(f"workloads of {count} mixes and footprints, {routines} routines",
           lambda count=count, routines=routines: made_workloads(count, ROUTINES[:routines]),
           parts, "x")
          for count, parts in ((1, ["1"]), (2, ["1-2"]), (5, ["1-2", "3-4", "5"]))
          for routines in (1, 9)]
cases += [(f"ratios from {low:g} to {high:g}, lengths to {longest}",
           lambda low=low, high=high, longest=longest: made_ratios((low, high), longest),
           ["short", "long"] if longest > 64 else ["short"], "xy")
          for low, high, longest in ((0.97, 1.03, 4096), (0.9, 0.99, 64), (0.75, 2.1, 4096),
                                     (0.5, 0.9, 1048576), (1.1, 1.7, 191), (0.2, 30, 4096),
                                     (0.001, 1000, 1048576))]
failures = 0
for name, draw, expected_parts, axes in cases:
    pictures = draw()
    parts = [part for part, _ in pictures]
    problems = [f"parts {parts}, expected {expected_parts}"] if parts != expected_parts else []
    for part, draw_part in pictures:
        figure = draw_part()
        found = (style.layout_problems(figure) + gap_problems(figure) + size_problems(figure)
                 + tick_problems(figure, axes))
        problems += [f"{part}: {problem}" for problem in found]
        style.close(figure)
    if problems:
        failures += 1
        print(f"{name}: {'; '.join(problems)}")
print(f"{len(cases) - failures} of {len(cases)} layouts hold")
sys.exit(1 if failures else 0)
