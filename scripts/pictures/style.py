"""What every picture shares: the routines' colours, line styles and
markers, the marks of a reading (a state several forks found, a state one
fork alone found, a floor in doubt, a routine that takes aligned texts
only), the axes' words and ticks, how a picture of many lengths and offsets
is split, and the layout of title, panels and legend.

Each picture is drawn for a page about 1,000 pixels wide, as a README shows
it: two panels side by side at most, and a picture of more panels is split
into several, never shrunk."""

import math
import textwrap

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.legend_handler import HandlerTuple  # noqa: E402
from matplotlib.lines import Line2D  # noqa: E402
from matplotlib.patches import Patch  # noqa: E402
from matplotlib.ticker import FuncFormatter, Locator, NullFormatter, NullLocator  # noqa: E402

# The sweep's routines in its own order, row 1 under both of its names: each
# keeps its colour, marker and line style in every picture, whichever
# routines a sweep measured.
KNOWN_ROUTINES = ["strlen", "strlen64Tavex", "QorbStrLen1A", "QorbStrLen2A", "quorv_szlen",
                  "StringLength_Mmx_Min", "StrSizeA", "_strlen"]
ROUTINE_ALIASES = {"lstrlenA": "strlen"}
# Routines that take 16-byte-aligned texts only. A sweep also shows others:
# a grid measures them at offset 0 alone, a workload run says so in its
# cells (aligned_starts).
KNOWN_ALIGNED_ONLY = {"strlen64Tavex", "StrSizeA"}
ALIGNED_WORDS = "aligned texts only"
# Colours clear of grey, which the marks of states use, and of each other;
# each routine a marker of its own, so that two routines whose lines run
# together still show both.
PALETTE = ("#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2",
           "#17becf", "#bcbd22", "#000000", "#7b4173", "#637939")
MARKERS = ("o", "s", "^", "v", "D", "P", "X", "*", "<", ">", "h", "d")
# About this many of a line's points carry its markers: enough to tell it
# by them, few enough that they do not hide the line.
MARKS_A_LINE = 8

# The marks of a reading, one look in every picture. A state several forks
# found: a filled dot (a grid) or a tick across a bar (a workload), its size
# telling how many; light enough that the floor's line shows through a
# crowd of them.
STATE_AREA_PER_FORK, STATE_ALPHA = 9, 0.4
# A state one fork alone found, which no other confirmed: a thin cross,
# lighter still, as it is the least sure of all.
LONE_MARK = dict(marker="x", size=3.6, width=0.8, alpha=0.6)
# A verdict in doubt (unsure): hollow, a ring on a line's point.
DOUBT_RING_AREA = 42
# A floor no two forks found (unconfirmed) is no result: a ring smaller and
# lighter than a line's markers, so that a lone low reading never looks like
# a routine's best; a workload's bar of one grey and cross-hatched whatever
# its routine, never in the routine's colour, its figure written in words
# that say so.
UNCONFIRMED_RING = dict(area=14, width=0.8, alpha=0.45)
UNCONFIRMED_FACE, UNCONFIRMED_EDGE, UNCONFIRMED_HATCH = "#e6e6e6", "#9a9a9a", "xxx"
UNCONFIRMED_TEXT = "#444444"
UNCONFIRMED_WORDS = "unconfirmed"
# A routine that takes aligned texts only: a hatch across its bars and its
# words in the legend.
ALIGNED_HATCH = "////"

# The short texts' axis: shaded above its fast band, a dashed line at the
# band's top, where the scale turns logarithmic.
ABOVE_BAND_ALPHA = 0.05
BAND_TOP_LINE = dict(color="black", linewidth=0.8, linestyle=(0, (4, 3)), alpha=0.6, zorder=1)

# Sizes: the figure's width in inches (990 pixels at destination's 110
# dots per inch), a panel's height, and the type of each text in points.
FIGURE_WIDTH, PANEL_HEIGHT = 9, 3.1
TITLE_POINTS, PANEL_TITLE_POINTS, LABEL_POINTS, TICK_POINTS, LEGEND_POINTS = 12, 10.5, 9.5, 9, 9
POINTS_PER_INCH = 72
# At most this many panels side by side, and this many in one picture.
COLUMNS, PANELS_PER_PICTURE = 2, 4

# Words of the axes.
COST_WORDS = "cost per call, core cycles\n(log scale; lower is faster)"
LINEAR_COST_WORDS = "cost per call, core cycles\n(linear scale; lower is faster)"
FAST_BAND_WORDS = "cost per call, core cycles\n(lower is faster)"
BYTES_WORDS = "bytes per core cycle\n(log scale; higher is faster)"
RATIO_WORDS = "ratio of the floors\n(log scale; lower is faster)"
SHORT_LENGTH_WORDS = "text length (bytes)"
LONG_LENGTH_WORDS = "text length (bytes, log scale)"

# Text lengths: the short range, where most real texts lie, on a linear
# scale of its own; the long range, from its end up, logarithmic.
SHORT_LONGEST = 64

# Round numbers a logarithmic axis may mark, finest first: steps of a third
# to a half of a doubling; 1, 2 and 5; decades. Each is the same read
# upwards or downwards from 1 (0.8 and 1.25, 0.5 and 2), so that faster
# and slower read alike on a ratio axis.
LOG_LADDERS = ((1, 1.25, 2, 2.5, 4, 5, 8), (1, 2, 5), (1,))
# Those of an axis of costs or of bytes per cycle, where no value is read
# against 1: the round numbers a reader counts in.
COUNT_LADDERS = ((1, 2, 3, 5), (1, 2, 5), (1,))
# The most ticks a logarithmic axis marks, the most evenly spaced ones on a
# linear axis or on a logarithmic range too narrow for the finest ladder to
# mark three times, and the most a length axis marks.
MOST_LOG_TICKS, MOST_EVEN_TICKS, MOST_LENGTH_TICKS = 10, 7, 9


# The routines.

def in_order_of_appearance(names):
    """Each name once, in the order it first appears: the sweep's own order."""
    return list(dict.fromkeys(names))


class RoutineStyle:
    """How a routine is drawn: its colour, line style and marker, and whether
    it takes aligned texts only."""

    def __init__(self, slot, colour, dash, marker, aligned_only):
        self.slot, self.colour, self.dash, self.marker = slot, colour, dash, marker
        self.aligned_only = aligned_only

    def line(self, points=0):
        """The keywords of its line through `points` points: its markers on
        about MARKS_A_LINE of them, each routine's at other points than its
        neighbours', so that lines that run together show every routine's."""
        step = max(1, round(points / MARKS_A_LINE))
        return dict(color=self.colour, linestyle=self.dash, linewidth=1.5, marker=self.marker,
                    markersize=4.5, markeredgewidth=0.8, markevery=(self.slot % step, step))


def routine_styles(routines, aligned_only=()):
    """The routines in the sweep's order, known ones first, and the
    RoutineStyle of each: a known routine keeps its own in every picture.
    `aligned_only` names those the sweep shows to take aligned texts only."""
    def rank(routine):
        name = ROUTINE_ALIASES.get(routine, routine)
        return KNOWN_ROUTINES.index(name) if name in KNOWN_ROUTINES else len(KNOWN_ROUTINES)

    routines = sorted(in_order_of_appearance(routines), key=rank)
    unknown = [routine for routine in routines if rank(routine) == len(KNOWN_ROUTINES)]
    styles = {}
    for routine in routines:
        slot = rank(routine) if routine not in unknown \
            else len(KNOWN_ROUTINES) + unknown.index(routine)
        # Neighbours in the sweep's order often run close together (the two
        # byte-test scanners, the two aligned-block SSE2 scanners): every
        # other one is dashed, and each has its own marker.
        styles[routine] = RoutineStyle(slot, PALETTE[slot % len(PALETTE)],
                                       "-" if slot % 2 == 0 else (0, (4, 1.5)),
                                       MARKERS[slot % len(MARKERS)],
                                       ROUTINE_ALIASES.get(routine, routine) in KNOWN_ALIGNED_ONLY
                                       or routine in aligned_only)
    return routines, styles


def aligned_by_offsets(keys):
    """The routines of {(routine, offset)} keys that a grid measured at offset
    0 alone while it measured others at other offsets: those that take
    aligned texts only."""
    offsets = {}
    for routine, offset in keys:
        offsets.setdefault(routine, set()).add(offset)
    if all(found == {0} for found in offsets.values()):
        return set()
    return {routine for routine, found in offsets.items() if found == {0}}


def routine_label(routine, style):
    """The routine's words in a legend, with those of an aligned-only one."""
    # matplotlib leaves out labels that start with "_" (_strlen): a zero-width
    # space in front keeps them.
    name = "\u200b" + routine if routine.startswith("_") else routine
    return f"{name} ({ALIGNED_WORDS})" if style.aligned_only else name


def routine_entries(routines, styles):
    """The legend's entries of the routines: each one's line and words."""
    return [(Line2D([], [], **dict(styles[routine].line(), markevery=None)),
             routine_label(routine, styles[routine])) for routine in routines]


# The marks of a reading.

def several_states(cell):
    """The states of `cell` where it has more than one, else none: a cell
    whose forks all settled at one cost has nothing to show beside its floor."""
    return cell.states if len(cell.states) > 1 else ()


def split_states(states, forks):
    """`states` as (found by several forks, found by one alone): in a sweep
    of one fork, every state is its own fork's and none stands alone."""
    if forks <= 1:
        return list(states), []
    return [state for state in states if state[1] > 1], [state for state in states if state[1] == 1]


def draw_state_dots(axis, points, colour, gid):
    """Dots at (x, y, forks) points, each as large as the forks that found it,
    drawn under the lines."""
    if points:
        axis.scatter([x for x, _, _ in points], [y for _, y, _ in points],
                     s=[STATE_AREA_PER_FORK * forks for _, _, forks in points], color=colour,
                     alpha=STATE_ALPHA, linewidths=0, zorder=1.5, gid=gid)


def draw_lone(axis, xs, ys, colour, gid):
    """The mark of a reading that one fork alone found, at each (x, y)."""
    if xs:
        axis.scatter(xs, ys, marker=LONE_MARK["marker"], s=LONE_MARK["size"] ** 2, color=colour,
                     linewidths=LONE_MARK["width"], alpha=LONE_MARK["alpha"], zorder=1.4,
                     gid=gid)


def draw_doubt(axis, xs, ys, colour, gid=None):
    """A ring at each (x, y): a floor or a verdict in doubt."""
    if xs:
        axis.scatter(xs, ys, facecolors="none", edgecolors=colour, s=DOUBT_RING_AREA,
                     linewidths=1.1, zorder=3, gid=gid)


def draw_unconfirmed(axis, xs, ys, colour, gid=None):
    """A small light ring at each (x, y): a floor no two forks found."""
    if xs:
        axis.scatter(xs, ys, facecolors="none", edgecolors=colour, s=UNCONFIRMED_RING["area"],
                     linewidths=UNCONFIRMED_RING["width"], alpha=UNCONFIRMED_RING["alpha"],
                     zorder=1.6, gid=gid)


def state_handles(forks):
    """The legend's entry of the state dots: their sizes for a few counts of
    forks, side by side."""
    counts = [count for count in sorted({2, (forks + 1) // 2, forks}) if count > 1]
    dots = tuple(Line2D([], [], color="grey", alpha=STATE_ALPHA + 0.2, marker="o",
                        markersize=math.sqrt(STATE_AREA_PER_FORK * count), markeredgewidth=0,
                        linestyle="none") for count in counts)
    listed = ", ".join(str(count) for count in counts)
    return [(dots, f"a cost {listed} forks found")]


def lone_handle():
    return (Line2D([], [], color="black", marker=LONE_MARK["marker"],
                   markersize=LONE_MARK["size"], markeredgewidth=LONE_MARK["width"],
                   linestyle="none"), "a cost one fork alone found")


def doubt_handle(words):
    return (Line2D([], [], color="black", marker="o", markerfacecolor="none",
                   markersize=math.sqrt(DOUBT_RING_AREA), linestyle="none"), words)


def unconfirmed_handle(words):
    """The legend's entry of an unconfirmed floor's ring, a little darker
    than the rings, so that it shows at the legend's size."""
    return (Line2D([], [], color="black", marker="o", markerfacecolor="none",
                   markersize=math.sqrt(UNCONFIRMED_RING["area"]),
                   markeredgewidth=UNCONFIRMED_RING["width"],
                   alpha=UNCONFIRMED_RING["alpha"] + 0.2, linestyle="none"), words)


def above_band_handle():
    return (Patch(facecolor="black", alpha=ABOVE_BAND_ALPHA * 2, linewidth=0),
            "beyond twice the fastest cost: log scale, no marks of states")


def aligned_handle():
    return (Patch(facecolor="white", edgecolor="black", hatch=ALIGNED_HATCH, linewidth=0.6),
            f"{ALIGNED_WORDS} (16-byte-aligned starts)")


def band_handle(words):
    return (Patch(facecolor="grey", alpha=0.25, linewidth=0), words)


# Words from the sweep's context.

def forks_of(context, cells):
    """How many forks the sweep ran: the context's count, or for a file
    without it the most forks a cell's states add up to."""
    return context.get("forks") or max((sum(forks for _, forks in cell.states)
                                        for cell in cells), default=1)


def floor_words(context):
    """What a cell's floor is."""
    repetitions = context.get("repetitions", "?")
    forks = context.get("forks")
    if forks and forks > 1:
        return (f"floor: the lowest cost at least 2 of {forks} forks found (at least "
                f"{repetitions} measurements a cell); marks: the costs a cell's forks settled at")
    return f"floor: the lowest cost of at least {repetitions} measurements a cell"


def machine_words(context):
    machine = context.get("processor") or "unknown processor"
    if isinstance(context.get("processor_family"), int):
        machine += f", family {context['processor_family']}"
    host = context.get("host_name") or "unknown host"
    system = context.get("system") or ""
    date = str(context.get("date", ""))[:10]
    return (f"{host} ({system}, {machine}), {date}; "
            f"{context['ticks_per_core_cycle']:.3f} ticks per core cycle, "
            f"{context['ticks_per_ns']:.3f} ticks per ns")


def footprint_words(footprint):
    """16K, 16M, 1000: a footprint as a user writes it."""
    for unit, suffix in ((1024 * 1024, "M"), (1024, "K")):
        if footprint % unit == 0:
            return f"{footprint // unit}{suffix}"
    return str(footprint)


# Lengths and offsets: how a picture of many is split.

def length_ranges(lengths):
    """The ranges of text lengths a picture draws apart, each as (part, lowest,
    longest) over the lengths it holds: "short", to SHORT_LONGEST, and
    "long", beyond. SHORT_LONGEST itself is in both, where the two lines
    meet; a range without a length of its own is left out."""
    lengths = set(lengths)
    below = sorted(length for length in lengths if length < SHORT_LONGEST)
    above = sorted(length for length in lengths if length > SHORT_LONGEST)
    meeting = [SHORT_LONGEST] if SHORT_LONGEST in lengths else []
    ranges = []
    if below or not above:
        short = below + meeting
        ranges.append(("short", short[0], short[-1]))
    if above:
        long = meeting + above
        ranges.append(("long", long[0], long[-1]))
    return ranges


def lengths_words(lowest, longest):
    """0-64 bytes, 191 bytes: a range of lengths in words."""
    return f"{lowest}-{longest} bytes" if longest > lowest else f"{lowest} bytes"


def offset_groups(offsets):
    """The start offsets in groups of at most PANELS_PER_PICTURE, one picture
    each, and each group's part of the picture's name: none for one group,
    else "offsets-" its first and last."""
    offsets = sorted(offsets)
    groups = [offsets[i:i + PANELS_PER_PICTURE]
              for i in range(0, len(offsets), PANELS_PER_PICTURE)]
    if len(groups) == 1:
        return [(groups[0], None)]
    return [(group, f"offsets-{group[0]}" + (f"-{group[-1]}" if len(group) > 1 else ""))
            for group in groups]


def offset_words(offsets):
    listed = ", ".join(str(offset) for offset in offsets)
    return f"start offset {listed}" if len(offsets) == 1 else f"start offsets {listed}"


# Ticks.

def tidy(value):
    """`value` without the float's noise in its last digits (0.30000000000000004)."""
    return float(f"{value:.10g}")


def plain_number(value):
    """A tick's value as a plain decimal: 0.8, 1, 1.25, 4096, never 2 × 10^0."""
    return f"{tidy(value):.10f}".rstrip("0").rstrip(".") or "0"


def even_ticks(low, high, most=MOST_EVEN_TICKS):
    """Round decimals evenly spaced from low to high, at most `most` of them
    (0.96, 0.98, 1, 1.02, 1.04): a step of 1, 2, 2.5 or 5 times a power of
    ten, the smallest that keeps to that."""
    if not (low < high and math.isfinite(low) and math.isfinite(high)):
        return []
    power = math.floor(math.log10((high - low) / most))
    while True:
        for step in (1, 2, 2.5, 5):
            size = step * 10.0 ** power
            ticks = [tidy(k * size) for k in range(math.ceil(low / size),
                                                   math.floor(high / size) + 1)]
            if len(ticks) <= most:
                return ticks
        power += 1


def log_ticks(low, high, ladders=LOG_LADDERS):
    """Ticks for a logarithmic axis that shows low to high: the finest of the
    `ladders` that puts at most MOST_LOG_TICKS in view (every second decade
    or fewer where even decades put more); where the finest puts fewer than
    three there, a range narrower than about 1.6 times, even steps."""
    if not (0 < low < high and math.isfinite(high)):
        return []
    powers = range(math.floor(math.log10(low)), math.ceil(math.log10(high)) + 1)
    ladders = [[tick for tick in (tidy(step * 10.0 ** power) for power in powers for step in ladder)
                if low <= tick <= high] for ladder in ladders]
    if len(ladders[0]) < 3:
        return even_ticks(low, high, 5)
    for ticks in ladders:
        if len(ticks) <= MOST_LOG_TICKS:
            return ticks
    decades = ladders[-1]
    return decades[::math.ceil(len(decades) / MOST_LOG_TICKS)]


def count_ticks(low, high):
    """Ticks for a logarithmic axis of costs or bytes per cycle."""
    return log_ticks(low, high, COUNT_LADDERS)


def short_length_ticks(low, high):
    """Ticks for the short lengths' linear axis: multiples of the smallest
    power of two that puts at most MOST_LENGTH_TICKS in view (0, 8, 16 ... 64)."""
    low = max(low, 0)
    step = 1
    while math.floor(high / step) - math.ceil(low / step) + 1 > MOST_LENGTH_TICKS:
        step *= 2
    return [float(k * step) for k in range(math.ceil(low / step), math.floor(high / step) + 1)]


def long_length_ticks(low, high, ends=()):
    """Ticks for the long lengths' logarithmic axis: powers of two (64, 128 ...
    4096), or every second, fourth... where more than MOST_LENGTH_TICKS - 2
    would show, their labels being long; and where every power is marked,
    the range's `ends` (191) that lie apart from them."""
    if not (0 < low < high):
        return []
    powers = list(range(math.ceil(math.log2(low) - 1e-9), math.floor(math.log2(high) + 1e-9) + 1))
    stride = 1
    while len(powers[::stride]) > MOST_LENGTH_TICKS - 2:
        stride *= 2
    ticks = [float(2 ** power) for power in powers[::stride]]
    if stride == 1:
        ticks += [float(end) for end in ends if low <= end <= high
                  and all(abs(math.log2(end / tick)) > 0.45 for tick in ticks)]
    return sorted(ticks)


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


def length_axis(axis, part, lowest, longest):
    """The text length axis of a panel of the range `part` ("short" or
    "long"), from `lowest` to `longest`: its scale, ticks and words."""
    if part == "short":
        # A range of one length is widened to show where it lies.
        margin = (longest - lowest) * 0.02 or 4
        axis.set_xlim(max(lowest - margin, -0.5), longest + margin)
        mark_plainly(axis.xaxis, short_length_ticks, minor_ticks=False)
        axis.set_xlabel(SHORT_LENGTH_WORDS, fontsize=LABEL_POINTS)
    else:
        axis.set_xscale("log", base=2)
        margin = 1.06 if longest > lowest else 2
        axis.set_xlim(lowest / margin, longest * margin)
        mark_plainly(axis.xaxis, lambda low, high: long_length_ticks(low, high, (lowest, longest)),
                     minor_ticks=False)
        axis.set_xlabel(LONG_LENGTH_WORDS, fontsize=LABEL_POINTS)


def panel_look(axis, title):
    """A panel's title, grid and tick labels."""
    axis.set_title(title, fontsize=PANEL_TITLE_POINTS)
    axis.grid(True, which="major", alpha=0.3)
    axis.tick_params(labelsize=TICK_POINTS)


# The layout.

def new_figure(panels, columns=COLUMNS, panel_height=PANEL_HEIGHT, **options):
    """A figure of `panels` panels, `columns` side by side, and its panels
    in order (those left over hidden)."""
    columns = min(columns, panels)
    rows = math.ceil(panels / columns)
    figure, axes = plt.subplots(rows, columns, squeeze=False,
                                figsize=(FIGURE_WIDTH, panel_height * rows), **options)
    flat = [axis for row in axes for axis in row]
    for axis in flat[panels:]:
        axis.set_visible(False)
    return figure, flat[:panels]


def same_scale(axes, bottom=None):
    """One scale across `axes`, so that their panels compare at a glance."""
    low = min(axis.get_ylim()[0] for axis in axes) if bottom is None else bottom
    high = max(axis.get_ylim()[1] for axis in axes)
    for axis in axes:
        axis.set_ylim(low, high)


def finish_layout(figure, title, entries, legend_title):
    """Puts the one-line title at the top and the legend (its `entries`, each
    (handle, words), and above them `legend_title`, what every panel shares:
    the floor's meaning and the machine) in as many columns as fit at the
    bottom, and fits the panels between, so that none of them runs over
    another or off the figure."""
    renderer = figure.canvas.get_renderer()
    heading = figure.suptitle(title, fontsize=TITLE_POINTS, va="top")
    # The panels' rectangle below leaves the title its room: tight_layout
    # would leave it again below that and squeeze the panels.
    heading.set_in_layout(False)
    title_height = heading.get_window_extent(renderer).height / figure.dpi + 0.2
    width = figure.get_figwidth() * figure.dpi
    # About half an em per character of the legend's type.
    characters = int(figure.get_figwidth() * POINTS_PER_INCH / (LEGEND_POINTS * 0.55))
    legend_title = "\n".join(wrapped for line in legend_title.split("\n")
                             for wrapped in textwrap.wrap(line, characters))
    handles, labels = [handle for handle, _ in entries], [words for _, words in entries]
    legend = None
    for columns in range(min(len(entries), 4), 0, -1):
        if legend is not None:
            legend.remove()
        legend = figure.legend(handles, labels, loc="lower center", ncol=columns,
                               handler_map={tuple: HandlerTuple(ndivide=None, pad=0.6)},
                               fontsize=LEGEND_POINTS, frameon=False, title=legend_title,
                               title_fontsize=LEGEND_POINTS, columnspacing=1.2,
                               handletextpad=0.5, borderaxespad=0.2)
        legend.get_title().set_multialignment("center")
        if legend.get_window_extent(renderer).width <= width - 10:
            break
    legend_height = legend.get_window_extent(renderer).height / figure.dpi + 0.1
    height = figure.get_figheight() + title_height + legend_height
    figure.set_figheight(height)
    heading.set_y(1 - 0.08 / height)
    legend.set_bbox_to_anchor((0.5, 0.03 / height), transform=figure.transFigure)
    figure.tight_layout(rect=(0, legend_height / height, 1, 1 - title_height / height),
                        h_pad=1.2, w_pad=1.5)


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
            if box.overlaps(other_box):
                problems.append(f"{name} runs over {other}")
    return problems


def close(figure):
    plt.close(figure)


def length_and_offset_parts(points, draw_part):
    """The pictures of `points` (by routine and offset, each by length), each
    as (its part of the output's name, a function that draws it): one a
    range of lengths (length_ranges) and group of offsets (offset_groups),
    drawn by draw_part(part, lowest, longest, offsets)."""
    lengths = {length for by_length in points.values() for length in by_length}
    offsets = {offset for _, offset in points}
    found = []
    for part, lowest, longest in length_ranges(lengths):
        for group, group_name in offset_groups(offsets):
            name = "-".join(word for word in (part, group_name) if word)
            found.append((name, lambda part=part, lowest=lowest, longest=longest, group=group:
                          draw_part(part, lowest, longest, group)))
    return found
