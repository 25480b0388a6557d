"""Pictures of a strlen_sweep JSON file: cost per call and bytes per core
cycle against text length, one line per routine, one panel per start offset.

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

# A sweep's cell names: "QorbStrLen1A/len:191/offset:1".
CELL_NAME = re.compile(r"^(?P<routine>[^/]+)/len:(?P<length>\d+)/offset:(?P<offset>\d+)$")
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


class SweepError(Exception):
    """A file that is not a sweep's complete JSON."""


def read_sweep(path):
    """The sweep's context, its cells as {(routine, offset): {length: figures}},
    where figures hold the cell's minimum, q1 and q3 in ticks per call, and the
    set of (routine, offset, length) whose minimum the sweep could not confirm."""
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

    cells = {}
    unconfirmed = set()
    for entry in sweep["benchmarks"]:
        if not isinstance(entry, dict) or entry.get("run_type") != "aggregate":
            continue
        match = CELL_NAME.match(str(entry.get("run_name", "")))
        aggregate = entry.get("aggregate_name")
        ticks = entry.get("ticks")
        if not match or aggregate not in ("min", "q1", "q3") \
                or not isinstance(ticks, (int, float)):
            continue
        key = (match["routine"], int(match["offset"]))
        cells.setdefault(key, {}).setdefault(int(match["length"]), {})[aggregate] = ticks
        if aggregate == "min" and entry.get("confirmed") is False:
            unconfirmed.add(key + (int(match["length"]),))
    complete = {key: {length: figures for length, figures in lengths.items()
                      if {"min", "q1", "q3"} <= figures.keys()}
                for key, lengths in cells.items()}
    complete = {key: lengths for key, lengths in complete.items() if lengths}
    if not complete:
        raise SweepError(f"{path} is not a sweep's JSON: it holds no cell's minimum and quartiles")
    return context, complete, unconfirmed


def in_order_of_appearance(names):
    """Each name once, in the order it first appears: the sweep's own order."""
    return list(dict.fromkeys(names))


def draw(context, cells, unconfirmed, destination, image_format):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.lines import Line2D

    from matplotlib.ticker import LogLocator, NullFormatter, ScalarFormatter

    ticks_per_cycle = context["ticks_per_core_cycle"]
    routines = in_order_of_appearance(routine for routine, _ in cells)

    def rank(routine):
        name = ROUTINE_ALIASES.get(routine, routine)
        return KNOWN_ROUTINES.index(name) if name in KNOWN_ROUTINES else len(KNOWN_ROUTINES)

    routines.sort(key=rank)
    offsets = sorted({offset for _, offset in cells})
    # A fixed colour per routine, told apart in print and on screen.
    palette = plt.get_cmap("tab10").colors
    unknown = [routine for routine in routines if rank(routine) == len(KNOWN_ROUTINES)]
    slots = {routine: rank(routine) if routine not in unknown
             else len(KNOWN_ROUTINES) + unknown.index(routine) for routine in routines}
    colours = {routine: palette[slot % len(palette)] for routine, slot in slots.items()}
    # Neighbours in the sweep's order often run close together (the two
    # byte-test scanners, the two aligned-block SSE2 scanners): every other
    # one is dashed, so a line drawn over another still shows.
    styles = {routine: "-" if slot % 2 == 0 else (0, (4, 2)) for routine, slot in slots.items()}

    columns = min(len(offsets), PANELS_PER_ROW)
    rows_per_view = math.ceil(len(offsets) / columns)
    figure, axes = plt.subplots(2 * rows_per_view, columns, squeeze=False,
                                figsize=(4.6 * columns + 0.4, 3.6 * 2 * rows_per_view + 1.3))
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
                axis.plot(xs, best, color=colours[routine], linestyle=styles[routine],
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

    machine = context.get("processor") or "unknown processor"
    host = context.get("host_name") or "unknown host"
    system = context.get("system") or ""
    date = str(context.get("date", ""))[:10]
    repetitions = context.get("repetitions", "?")
    figure.suptitle(
        f"strlen_sweep: floor of at least {repetitions} measurements per cell, "
        f"quartiles as a light band where wide\n"
        f"{host} ({system}, {machine}), {date}; "
        f"{ticks_per_cycle:.3f} time-stamp ticks per core cycle, "
        f"{context['ticks_per_ns']:.3f} ticks per ns",
        fontsize=11)
    handles = [Line2D([], [], color=colours[routine], linestyle=styles[routine], linewidth=2)
               for routine in routines]
    # matplotlib leaves out labels that start with "_" (_strlen): a zero-width
    # space in front keeps them.
    labels = ["\u200b" + routine if routine.startswith("_") else routine for routine in routines]
    if unconfirmed:
        handles.append(Line2D([], [], color="grey", marker="o", markerfacecolor="none",
                              linestyle="none"))
        labels.append("floor not confirmed")
    top = 1 - 0.85 / figure.get_figheight()  # room for the title and the legend
    figure.legend(handles, labels, loc="lower center", ncol=min(len(routines), 2 * columns),
                  fontsize=9, frameon=False, bbox_to_anchor=(0.5, top))
    figure.tight_layout(rect=(0, 0, 1, top))
    # tight_layout leaves room for the title a second time: give it back.
    figure.subplots_adjust(top=top - 0.3 / figure.get_figheight())

    destination.save(figure, image_format)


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
        description="Draws a strlen_sweep JSON file: cost per call and bytes per core cycle "
                    "against text length, one line per routine, one panel per start offset.")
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
    try:
        context, cells, unconfirmed = read_sweep(arguments.sweep)
    except SweepError as error:
        destination.discard()
        fail(str(error))
    try:
        draw(context, cells, unconfirmed, destination, image_format)
    except DestinationError as error:
        print(f"plot: {error}", file=sys.stderr)
        return 1
    finally:
        destination.discard()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
