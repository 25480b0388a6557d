"""The picture of a grid's sweep: each routine's floor against the text
length, one line per routine, one panel per start offset.

The short texts (to 64 bytes) and the long ones are drawn apart, each in the
figure that reads best there: the short ones' cost per call in core cycles
(lines "cost/ROUTINE/offset:N"), the long ones' bytes per core cycle (lines
"bytes-per-cycle/ROUTINE/offset:N"). A line runs through the confirmed
floors alone; an unconfirmed floor, a lone reading and no result, is a small
light ring off it ("unconfirmed/ROUTINE/offset:N"), never a mark that reads
as a routine's best. Where a cell's forks settled at several costs, each
cost is a light dot as large as the forks that found it
("states/ROUTINE/offset:N"), or a cross where one fork alone found it
("lone-states/ROUTINE/offset:N").

The short texts' fastest routines lie within a cycle or two of each other,
the slowest ones several times above them. Their cost axis is linear over
the fast band, from the lowest floor to twice what the fastest routine
costs at nearly every length and offset, so that the routines competing
there read apart; above it, shaded beyond a dashed line, it is logarithmic
and compressed, so that the slow routines still show whole. Within the band
the marks of states are drawn where they lie, but the floor's own, which its
line shows; above it none, a slow routine's other costs changing no choice.
The long texts' axis is logarithmic, their quartiles a light band where they
are wide enough to see."""

import math

import numpy

from . import style

# A quartile band narrower than this, relative to the floor, would not
# show; it is left out so the lines stay clear.
VISIBLE_SPREAD = 0.03
# Each range's figure of a cell's length and cost in core cycles, the start
# of its lines' ids and its words in the title.
VIEWS = {
    "short": (lambda length, cycles: cycles, "cost", "cost per call"),
    "long": (lambda length, cycles: length / cycles, "bytes-per-cycle", "bytes per core cycle"),
}
# The fast band reaches FAST_BAND_REACH times the fastest floor of a length
# and offset, of all but the highest tenth of them (FASTEST_SHARE): a cell
# where every routine met a slow state once does not widen it.
FAST_BAND_REACH, FASTEST_SHARE = 2, 0.9
# The share of a panel's height above the fast band: ABOVE_SHARE where the
# costs there reach FULL_COMPRESSION times the band's top, less below that.
ABOVE_SHARE, FULL_COMPRESSION = 0.3, 3
# The fast band's ticks: at most this many, and those above the band no
# closer to its top than this factor, nor more than three.
MOST_BAND_TICKS, ABOVE_TICKS_CLEARANCE, MOST_ABOVE_TICKS = 6, 1.35, 3
# Room left beyond the lowest and highest figures of the short texts, as a
# factor.
MARGIN = 1.04


def pictures(grid):
    """The grid's pictures, each as (its part of the output's name, a function
    that draws it): one a range of lengths and group of offsets."""
    return style.length_and_offset_parts(grid.cells, lambda *part: draw(grid, *part))


def fast_band_top(grid, lowest, longest, offsets):
    """The top of the short texts' fast band in core cycles: FAST_BAND_REACH
    times the lowest confirmed floor of each length and offset, of all but
    the highest tenth of them; None where no floor is confirmed."""
    fastest = {}
    for (_, offset), points in grid.cells.items():
        if offset not in offsets:
            continue
        for length, cell in points.items():
            if lowest <= length <= longest and cell.confirmed and cell.min > 0:
                place = (offset, length)
                fastest[place] = min(fastest.get(place, cell.min), cell.min)
    if not fastest:
        return None
    ranked = sorted(fastest.values())
    return (FAST_BAND_REACH * ranked[math.ceil(FASTEST_SHARE * len(ranked)) - 1]
            / grid.context["ticks_per_core_cycle"])


class FastBand:
    """The short texts' cost axis from `bottom` to `top`: linear up to
    `band_top`, logarithmic above it over at most ABOVE_SHARE of the panel's
    height; linear throughout where nothing lies above the band."""

    def __init__(self, bottom, band_top, top):
        self.bottom, self.band_top, self.top = bottom, band_top, top
        self.compressed = top > band_top
        self.above = ABOVE_SHARE * min(1.0, math.log(top / band_top)
                                       / math.log(FULL_COMPRESSION)) if self.compressed else 0

    def forward(self, values):
        """Values' places on the axis, from 0 at the bottom to 1 at the top."""
        values = numpy.asarray(values, dtype=float)
        band = 1 - self.above
        linear = (values - self.bottom) / (self.band_top - self.bottom) * band
        if not self.compressed:
            return linear
        logarithmic = band + self.above * (numpy.log(numpy.maximum(values, self.band_top)
                                                     / self.band_top)
                                           / math.log(self.top / self.band_top))
        return numpy.where(values <= self.band_top, linear, logarithmic)

    def inverse(self, places):
        places = numpy.asarray(places, dtype=float)
        band = 1 - self.above
        linear = self.bottom + places / band * (self.band_top - self.bottom)
        if not self.compressed:
            return linear
        # Places beyond the axis (which matplotlib asks about too) are held
        # to where the exponential stays finite.
        above = numpy.clip((places - band) / self.above, 0, 4)
        logarithmic = self.band_top * numpy.exp(above * math.log(self.top / self.band_top))
        return numpy.where(places <= band, linear, logarithmic)

    def ticks(self, low, high):
        """Round numbers evenly spaced over the band, and a few of those a
        reader counts in (20, 30, 50) above it, clear of the band's top."""
        ticks = style.even_ticks(max(low, self.bottom), min(high, self.band_top),
                                 MOST_BAND_TICKS)
        if self.compressed:
            powers = range(math.floor(math.log10(self.band_top)),
                           math.ceil(math.log10(self.top)) + 1)
            for ladder in style.COUNT_LADDERS:
                above = [tick for tick in (style.tidy(step * 10.0 ** power)
                                           for power in powers for step in ladder)
                         if self.band_top * ABOVE_TICKS_CLEARANCE <= tick <= min(high, self.top)]
                if len(above) <= MOST_ABOVE_TICKS:
                    return ticks + above
        return ticks

    def draw(self, axis):
        """Gives `axis` this scale, and shades the part above the band,
        beyond a dashed line where the scale turns logarithmic."""
        axis.set_yscale("function", functions=(self.forward, self.inverse))
        axis.set_ylim(self.bottom, self.top)
        style.mark_plainly(axis.yaxis, self.ticks, minor_ticks=False)
        if self.compressed:
            axis.axhspan(self.band_top, self.top, color="black", alpha=style.ABOVE_BAND_ALPHA,
                         linewidth=0, zorder=0)
            axis.axhline(self.band_top, **style.BAND_TOP_LINE)


def marked_states(cell, band_top, ticks_per_cycle):
    """The states of `cell` its marks show (none where it has one): over a
    fast band (its top `band_top` in core cycles), those in the band but the
    floor's own, which the line shows; else every one."""
    states = style.several_states(cell)
    if band_top is None:
        return list(states)
    return [(ticks, forks) for ticks, forks in states
            if ticks != cell.min and ticks / ticks_per_cycle <= band_top]


def draw(grid, part, lowest, longest, offsets):
    """The panels of the offsets `offsets` over the lengths `lowest` to
    `longest` of the range `part`."""
    value, view_id, view_words = VIEWS[part]
    ticks_per_cycle = grid.context["ticks_per_core_cycle"]
    routines, styles = style.routine_styles((routine for routine, _ in grid.cells),
                                            style.aligned_by_offsets(grid.cells))
    forks = style.forks_of(grid.context, (cell for points in grid.cells.values()
                                          for cell in points.values()))
    figure, axes = style.new_figure(len(offsets))
    band_top = fast_band_top(grid, lowest, longest, offsets) if part == "short" else None

    def shown(length, ticks):
        return value(length, ticks / ticks_per_cycle)

    drawn, in_view = set(), []
    for axis, offset in zip(axes, offsets):
        for routine in routines:
            points = grid.cells.get((routine, offset), {})
            xs = sorted(length for length, cell in points.items()
                        if lowest <= length <= longest and cell.min > 0)
            if not xs:
                continue
            looks = styles[routine]
            # The floor's line, through the confirmed floors alone: an
            # unconfirmed one is a lone reading, drawn apart from it.
            line = [x for x in xs if points[x].confirmed]
            axis.plot(line, [shown(x, points[x].min) for x in line], **looks.line(len(line)),
                      gid=f"{view_id}/{routine}/offset:{offset}")
            doubtful = [x for x in xs if not points[x].confirmed]
            style.draw_unconfirmed(axis, doubtful, [shown(x, points[x].min) for x in doubtful],
                                   looks.colour, gid=f"unconfirmed/{routine}/offset:{offset}")
            # Where the forks settled at several costs: a mark at each (a cost
            # of no ticks or below has none).
            several, lone = [], []
            for x in xs:
                some, alone = style.split_states(marked_states(points[x], band_top,
                                                               ticks_per_cycle), forks)
                several += [(x, shown(x, ticks), count) for ticks, count in some if ticks > 0]
                lone += [(x, shown(x, ticks)) for ticks, _ in alone if ticks > 0]
            style.draw_state_dots(axis, several, looks.colour,
                                  gid=f"states/{routine}/offset:{offset}")
            style.draw_lone(axis, [x for x, _ in lone], [y for _, y in lone], looks.colour,
                            gid=f"lone-states/{routine}/offset:{offset}")
            floors = [shown(x, points[x].min) for x in xs]
            if band_top is None and draw_quartiles(axis, xs, [shown(x, points[x].q1) for x in xs],
                                                   [shown(x, points[x].q3) for x in xs], floors,
                                                   looks.colour):
                drawn.add("band")
            in_view += floors + [y for _, y, _ in several] + [y for _, y in lone]
            drawn.add(routine)
            if doubtful:
                drawn.add("doubt")
            if several:
                drawn.add("states")
            if lone:
                drawn.add("lone")
        style.length_axis(axis, part, lowest, longest)
        style.panel_look(axis, f"start offset {offset} (address mod 16)")
    # One scale across the picture, so that its panels compare at a glance.
    in_view = [y for y in in_view if y > 0]
    band = None
    if band_top is not None and in_view:
        band = FastBand(min(in_view) / MARGIN, band_top, max(max(in_view) * MARGIN, band_top))
        words = style.FAST_BAND_WORDS if band.compressed else style.LINEAR_COST_WORDS
        for axis in axes:
            band.draw(axis)
    else:
        # Logarithmic: the routines of the long range lie several times
        # apart, and a reading far off the others leaves the rest their room.
        words = style.BYTES_WORDS if part == "long" else style.COST_WORDS
        for axis in axes:
            axis.set_yscale("log")
            style.mark_plainly(axis.yaxis, style.count_ticks)
            if in_view:
                axis.set_ylim(min(in_view) / 1.1, max(in_view) * 1.1)
    for axis in axes:
        axis.set_ylabel(words, fontsize=style.LABEL_POINTS)

    entries = style.routine_entries([routine for routine in routines if routine in drawn], styles)
    if band is not None and band.compressed:
        entries.append(style.above_band_handle())
    if "band" in drawn:
        entries.append(style.band_handle("quartiles of the measurements, where wide"))
    if "doubt" in drawn:
        entries.append(style.unconfirmed_handle("floor not confirmed: no result, off the line"))
    if "states" in drawn:
        entries += style.state_handles(forks)
    if "lone" in drawn:
        entries.append(style.lone_handle())
    title = (f"strlen_sweep: {view_words} on texts of "
             f"{style.lengths_words(lowest, longest)}, {style.offset_words(offsets)}")
    style.finish_layout(figure, title, entries,
                        f"{style.floor_words(grid.context)}\n{style.machine_words(grid.context)}")
    return figure


def draw_quartiles(axis, xs, low, high, floors, colour):
    """A light band between the quartiles `low` and `high` of the floors
    `floors` at `xs`, where it is wide enough to see anywhere: whether it was
    drawn. Bytes per cycle grows as the cost falls: there q1 gives the top of
    the band, as the floor gives the line."""
    if not any(abs(h - l) > VISIBLE_SPREAD * abs(f) for l, h, f in zip(low, high, floors)):
        return False
    axis.fill_between(xs, low, high, color=colour, alpha=0.13, linewidth=0)
    return True
