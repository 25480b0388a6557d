"""The plot's layouts, drawn from made-up sweeps: for a grid of 1, 2, 4 and 16
start offsets and of one and of nine routines, for workloads of one to five
panels, both with cells of several states, and for ratios over ranges from a
few percent to a millionfold, the title stays whole and clear of the legend
and the panels, nothing runs off the picture, the panels start close below
the title, and every panel labels at least two ticks of each axis of
numbers, in plain numbers (0.8, 1.25, 4096, never 2 x 10^0) that do not run
over each other.

    plot_layout_check.py SCRIPTS_FOLDER

Prints each layout that does not hold, and exits 1 if any does not."""

import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[1])

from pictures import grid, ratios, style, workloads  # noqa: E402

CONTEXT = {"ticks_per_core_cycle": 0.753, "ticks_per_ns": 2.445, "repetitions": 9,
           "forks": 6, "host_name": "a host with a long name", "system": "Linux",
           "processor": "AMD EPYC 7B13 64-Core Processor", "date": "2026-12-22"}
ROUTINES = style.KNOWN_ROUTINES + ["MyOwnRoutine"]


def figures(cost):
    return {"min": cost, "q1": cost * 1.01, "q3": cost * 1.04}


def states(cost):
    """Three states of six forks, the floor's the second: (ticks, forks)."""
    return [(cost * 0.9, 1), (cost, 3), (cost * 1.25, 2)]


def made_grid(offsets, routines):
    cells = {(routine, offset): {length: figures(4 + length / (r + 1))
                                 for length in (0, 1, 8, 16, 64, 191, 1024, 4096)}
             for r, routine in enumerate(routines) for offset in offsets}
    unconfirmed = {(routines[0], offsets[0], 64)}
    several = {(routine, offset, length): states(figures["min"])
               for (routine, offset), lengths in cells.items()
               for length, figures in lengths.items() if length in (8, 191)}
    return grid.draw_grid(CONTEXT, cells, unconfirmed, several)


def made_workloads(panels, routines):
    cells = {}
    for p in range(panels):
        for r, routine in enumerate(routines):
            cells[(routine, "spec2017" if p % 2 == 0 else "uniform:1-64", 16384 << (4 * p))] = {
                dependence: dict(figures(10 + r + 5 * p), mean_length=12.9)
                for dependence in ("independent", "chained")}
    several = {key + (dependence,): states(figures["min"])
               for key, dependences in cells.items() for dependence, figures in dependences.items()}
    return workloads.draw_workloads(CONTEXT, cells, set(), several)


def with_interval(ratio):
    """A sure ratio and an interval around it."""
    return ratio, False, (ratio / 1.02, ratio * 1.02)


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
            cells[(routine, offset)] = {
                length: with_interval(low * (high / low) ** ((r + 3 * i) / steps))
                for i, length in enumerate(lengths)}
    return ratios.draw_ratios("made-up ratios", cells)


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


failures = 0
# Each case: its name, the picture and the axes of numbers in its panels.
cases = [(f"grid of {len(offsets)} offsets, {count} routines",
          lambda offsets=offsets, count=count: made_grid(offsets, ROUTINES[:count]), "xy")
         for offsets in ([0], [0, 1], [0, 1, 4, 7], list(range(16)))
         for count in (1, 9)]
cases += [(f"workloads in {panels} panels, {count} routines",
           lambda panels=panels, count=count: made_workloads(panels, ROUTINES[:count]), "y")
          for panels in (1, 2, 5) for count in (1, 9)]
cases += [(f"ratios from {low:g} to {high:g}, lengths to {longest}",
           lambda low=low, high=high, longest=longest: made_ratios((low, high), longest), "xy")
          for low, high, longest in ((0.97, 1.03, 4096), (0.9, 0.99, 64), (0.75, 2.1, 4096),
                                     (0.5, 0.9, 1048576), (1.1, 1.7, 191), (0.2, 30, 4096),
                                     (0.001, 1000, 1048576))]
for name, draw, axes in cases:
    figure = draw()
    problems = style.layout_problems(figure) + gap_problems(figure) + tick_problems(figure, axes)
    if problems:
        failures += 1
        print(f"{name}: {'; '.join(problems)}")
    style.plt.close(figure)
print(f"{len(cases) - failures} of {len(cases)} layouts hold")
sys.exit(1 if failures else 0)
