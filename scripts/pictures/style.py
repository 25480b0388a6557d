"""What every picture shares: the routines' colours and line styles, the
axes' ticks, the words taken from a sweep's context, and the layout of
title, panels and legend."""

import math
import textwrap

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.ticker import FuncFormatter, Locator, NullFormatter, NullLocator  # noqa: E402

# At most this many panels side by side.
PANELS_PER_ROW = 4
# The sweep's routines in its own order, row 1 under both of its names: each
# keeps its colour in every picture, whichever routines a sweep measured.
KNOWN_ROUTINES = ["strlen", "strlen64Tavex", "QorbStrLen1A", "QorbStrLen2A", "quorv_szlen",
                  "StringLength_Mmx_Min", "StrSizeA", "_strlen"]
ROUTINE_ALIASES = {"lstrlenA": "strlen"}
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

def in_order_of_appearance(names):
    """Each name once, in the order it first appears: the sweep's own order."""
    return list(dict.fromkeys(names))


def routine_styles(routines):
    """The routines in the sweep's order, and a colour and a dash for each:
    each known routine keeps its own in every picture."""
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

def footprint_text(footprint):
    """16K, 16M, 1000: a footprint as a user writes it."""
    for unit, suffix in ((1024 * 1024, "M"), (1024, "K")):
        if footprint % unit == 0:
            return f"{footprint // unit}{suffix}"
    return str(footprint)
