"""Pictures of a strlen_sweep JSON file.

A grid's sweep: cost per call and bytes per core cycle against text length,
one line per routine, one panel per start offset. A workload run: bytes per
core cycle of each routine, independent calls beside chained ones, one panel
per mix and footprint. A comparison (strlen_sweep compare --format json, or
a sweep with --baseline): the ratio of the floors against text length, one
line per routine, one panel per start offset, 1 marked, unsure cells hollow.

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
# The sweep's routines in its own order, row 1 under both of its names: each
# keeps its colour in every picture, whichever routines a sweep measured.
KNOWN_ROUTINES = ["strlen", "strlen64Tavex", "QorbStrLen1A", "QorbStrLen2A", "quorv_szlen",
                  "StringLength_Mmx_Min", "StrSizeA", "_strlen"]
ROUTINE_ALIASES = {"lstrlenA": "strlen"}
# A quartile band narrower than this, relative to the minimum, would not
# show; it is left out so the lines stay clear.
VISIBLE_SPREAD = 0.03
# Sizes in inches: a panel, and the type of the title and the legend.
PANEL_WIDTH, PANEL_HEIGHT = 4.6, 3.6
TITLE_POINTS, LEGEND_POINTS = 11, 9
POINTS_PER_INCH = 72


class SweepError(Exception):
    """A file that is not a sweep's complete JSON."""


def read_sweep(path):
    """The sweep's kind ("grid" or "workloads"), its context, its cells and the
    cells whose minimum the sweep could not confirm. A grid's cells are
    {(routine, offset): {length: figures}}, a workload run's
    {(routine, mix, footprint): {dependence: figures}}; figures hold the cell's
    min, q1 and q3 in ticks per call (a workload's also its mean length)."""
    import json

    try:
        with open(path, "rb") as file:
            text = file.read()
    except OSError as error:
        raise SweepError(f"cannot read {path}: {error.strerror}") from None
    if not text.strip():
        raise SweepError(f"{path} is empty")
    try:
        sweep = json.loads(text)
    except (ValueError, UnicodeDecodeError) as error:
        raise SweepError(f"{path} is not complete JSON ({error})") from None
    if not isinstance(sweep, dict) or not isinstance(sweep.get("context"), dict) \
            or not isinstance(sweep.get("benchmarks"), list):
        raise SweepError(f"{path} is not a sweep's JSON: no context and benchmarks")
    context = sweep["context"]
    for field in ("ticks_per_core_cycle", "ticks_per_ns"):
        value = context.get(field)
        if not isinstance(value, (int, float)) or value <= 0:
            raise SweepError(f"{path} is not a sweep's JSON: context has no {field}")

    cells = {"grid": {}, "workloads": {}}
    unconfirmed = set()
    for entry in sweep["benchmarks"]:
        if not isinstance(entry, dict) or entry.get("run_type") != "aggregate":
            continue
        name = str(entry.get("run_name", ""))
        aggregate = entry.get("aggregate_name")
        ticks = entry.get("ticks")
        if aggregate not in ("min", "q1", "q3") or not isinstance(ticks, (int, float)):
            continue
        grid, workload = CELL_NAME.match(name), WORKLOAD_NAME.match(name)
        if grid:
            kind, key = "grid", (grid["routine"], int(grid["offset"]))
            point = int(grid["length"])
        elif workload and isinstance(entry.get("mean_length"), (int, float)):
            kind = "workloads"
            key = (workload["routine"], workload["mix"], int(workload["footprint"]))
            point = workload["dependence"]
        else:
            continue
        figures = cells[kind].setdefault(key, {}).setdefault(point, {})
        figures[aggregate] = ticks
        if kind == "workloads":
            figures["mean_length"] = entry["mean_length"]
        if aggregate == "min" and entry.get("confirmed") is False:
            unconfirmed.add(key + (point,))
    for kind in ("grid", "workloads"):
        complete = {key: {point: figures for point, figures in points.items()
                          if {"min", "q1", "q3"} <= figures.keys()}
                    for key, points in cells[kind].items()}
        complete = {key: points for key, points in complete.items() if points}
        if complete:
            return kind, context, complete, unconfirmed
    raise SweepError(f"{path} is not a sweep's JSON: it holds no cell's minimum and quartiles")


def read_ratios(path):
    """A comparison's ratios, or None when the file holds none: the
    comparison's title and {(routine, offset): {length: (ratio, unsure)}} for
    its grid cells."""
    import json

    try:
        with open(path, "rb") as file:
            document = json.loads(file.read())
    except (OSError, ValueError, UnicodeDecodeError):
        return None
    if not isinstance(document, dict):
        return None
    entries = []
    if isinstance(document.get("cells"), list):  # strlen_sweep compare
        context = document.get("context") or {}
        title = f"{context.get('new', 'new')} against {context.get('old', 'old')}"
        entries = [(entry.get("name"), entry.get("ratio"), entry.get("verdict"))
                   for entry in document["cells"] if isinstance(entry, dict)]
    elif isinstance(document.get("benchmarks"), list):  # a sweep with a baseline
        baseline = [entry.get("run_name", "").split("/")[0] for entry in document["benchmarks"]
                    if isinstance(entry, dict) and entry.get("verdict") == "baseline"]
        if not baseline:
            return None
        title = f"each routine against {baseline[0]}, in one sweep"
        entries = [(entry.get("run_name"), entry.get("ratio"), entry.get("verdict"))
                   for entry in document["benchmarks"]
                   if isinstance(entry, dict) and entry.get("aggregate_name") == "min"
                   and "ratio" in entry]
    ratios = {}
    for name, ratio, verdict in entries:
        grid = CELL_NAME.match(str(name))
        if not grid or not isinstance(ratio, (int, float)) or ratio <= 0:
            continue
        ratios.setdefault((grid["routine"], int(grid["offset"])), {})[int(grid["length"])] = \
            (ratio, verdict == "unsure")
    return (title, ratios) if ratios else None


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
            ys = [lengths[x][0] for x in xs]
            axis.plot(xs, ys, color=colours[routine], linestyle=dashes[routine], linewidth=1.4)
            sure = [(x, lengths[x][0]) for x in xs if not lengths[x][1]]
            unsure = [(x, lengths[x][0]) for x in xs if lengths[x][1]]
            if sure:
                axis.scatter([x for x, _ in sure], [y for _, y in sure], color=colours[routine],
                             s=10, zorder=3)
            if unsure:
                axis.scatter([x for x, _ in unsure], [y for _, y in unsure], facecolors="none",
                             edgecolors=colours[routine], s=22, linewidths=1, zorder=3)
        axis.set_xscale("symlog", linthresh=16, linscale=0.6)
        axis.set_yscale("log")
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
    title_height = (len(lines) * 1.35 * TITLE_POINTS) / POINTS_PER_INCH + 0.15
    longest_label = max(len(label) for label in labels)
    column_width = (longest_label * 0.55 * LEGEND_POINTS + 40) / POINTS_PER_INCH
    columns = max(1, min(len(labels), int((width - 0.4) / column_width)))
    rows = math.ceil(len(labels) / columns)
    legend_height = (rows * 1.5 * LEGEND_POINTS) / POINTS_PER_INCH + 0.2

    height = figure.get_figheight() + title_height + legend_height
    figure.set_figheight(height)
    figure.suptitle("\n".join(lines), fontsize=TITLE_POINTS, y=1 - 0.08 / height, va="top")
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


def draw_grid(context, cells, unconfirmed):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.lines import Line2D
    from matplotlib.ticker import LogLocator, NullFormatter, ScalarFormatter

    ticks_per_cycle = context["ticks_per_core_cycle"]
    routines, colours, dashes = routine_styles(routine for routine, _ in cells)
    offsets = sorted({offset for _, offset in cells})
    columns = min(len(offsets), PANELS_PER_ROW)
    rows_per_view = math.ceil(len(offsets) / columns)
    figure, axes = plt.subplots(2 * rows_per_view, columns, squeeze=False,
                                figsize=(PANEL_WIDTH * columns + 0.4,
                                         PANEL_HEIGHT * 2 * rows_per_view))
    views = (
        ("cost per call (core cycles, log scale)", lambda length, cycles: cycles, "log"),
        ("bytes per core cycle", lambda length, cycles: length / cycles, "linear"),
    )
    for view_index, (label, value, y_scale) in enumerate(views):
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
                          linewidth=1.4)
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
            if y_scale == "log":
                # 1, 2, 5, 10, 20, 50...: a few labelled steps per decade.
                axis.yaxis.set_major_locator(LogLocator(subs=(1, 2, 5)))
                axis.yaxis.set_major_formatter(ScalarFormatter())
                axis.yaxis.set_minor_formatter(NullFormatter())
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

    repetitions = context.get("repetitions", "?")
    title = (f"strlen_sweep: floor of at least {repetitions} measurements per cell, "
             f"quartiles as a light band where wide\n{machine_line(context)}")
    handles = [Line2D([], [], color=colours[routine], linestyle=dashes[routine], linewidth=2)
               for routine in routines]
    labels = [legend_label(routine) for routine in routines]
    if unconfirmed:
        handles.append(Line2D([], [], color="grey", marker="o", markerfacecolor="none",
                              linestyle="none"))
        labels.append("floor not confirmed")
    finish_layout(figure, title, handles, labels)
    return figure


def footprint_text(footprint):
    """16K, 16M, 1000: a footprint as a user writes it."""
    for unit, suffix in ((1024 * 1024, "M"), (1024, "K")):
        if footprint % unit == 0:
            return f"{footprint // unit}{suffix}"
    return str(footprint)


def draw_workloads(context, cells, unconfirmed):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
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
                axis.bar(position + shift, bytes_per_cycle, width=0.38, color=colours[routine],
                         alpha=1 if dependence == "independent" else 0.45,
                         hatch="//" if dependence == "chained" else None,
                         edgecolor="black" if doubtful else colours[routine],
                         linestyle="--" if doubtful else "-", linewidth=0.8)
        axis.set_xticks(range(len(routines)))
        axis.set_xticklabels(routines, rotation=40, ha="right", fontsize=8)
        axis.set_title(f"mix {mix}, texts over {footprint_text(footprint)}", fontsize=10)
        axis.set_ylabel("bytes per core cycle (mean length / floor)", fontsize=9)
        axis.grid(True, axis="y", alpha=0.3)
        axis.tick_params(axis="y", labelsize=8)
    for axis in figure.axes:
        axis.set_ylim(0, ceiling * 1.08 or 1)
    for panel in range(len(panels), rows * columns):
        axes[panel // columns][panel % columns].set_visible(False)

    repetitions = context.get("repetitions", "?")
    title = (f"strlen_sweep workloads: floor of at least {repetitions} measurements per cell; "
             f"independent calls (throughput) beside chained ones (latency)\n"
             f"{machine_line(context)}")
    handles = [Patch(facecolor="grey"), Patch(facecolor="grey", alpha=0.45, hatch="//")]
    labels = ["independent calls", "chained calls"]
    if unconfirmed:
        handles.append(Patch(facecolor="white", edgecolor="black", linestyle="--"))
        labels.append("floor not confirmed")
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
                    "offset; for workloads, each routine's bytes per core cycle, independent "
                    "calls beside chained ones, one panel per mix and footprint; for a "
                    "comparison (strlen_sweep compare --format json, or a sweep with "
                    "--baseline), the ratio of the floors against text length.")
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
    try:
        destination = Destination(output)
    except DestinationError as error:
        fail(str(error))
    comparison = read_ratios(arguments.sweep)
    if comparison is None:
        try:
            kind, context, cells, unconfirmed = read_sweep(arguments.sweep)
        except SweepError as error:
            destination.discard()
            fail(str(error))
    try:
        if comparison is not None:
            figure = draw_ratios(*comparison)
        elif kind == "grid":
            figure = draw_grid(context, cells, unconfirmed)
        else:
            figure = draw_workloads(context, cells, unconfirmed)
        destination.save(figure, image_format)
    except DestinationError as error:
        print(f"plot: {error}", file=sys.stderr)
        return 1
    finally:
        destination.discard()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
