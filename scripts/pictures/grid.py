"""The picture of a grid's sweep: each routine's floor against the text
length, one line per routine, one panel per start offset.

The short texts (to 64 bytes) and the long ones are drawn apart, each in the
figure that reads best there: the short ones' cost per call in core cycles
(lines "cost/ROUTINE/offset:N"), the long ones' bytes per core cycle (lines
"bytes-per-cycle/ROUTINE/offset:N"). A line runs through the confirmed
floors alone; an unconfirmed floor, a lone reading and no result, is a small
light ring off it ("unconfirmed/ROUTINE/offset:N"), never a mark that reads
as a routine's best. The quartiles are a light band where they
are wide enough to see. Where a cell's forks settled at several costs, each
cost is a dot as large as the forks that found it ("states/ROUTINE/offset:N"),
or a cross where one fork alone found it ("lone-states/ROUTINE/offset:N")."""

from . import style

# A quartile band narrower than this, relative to the floor, would not
# show; it is left out so the lines stay clear.
VISIBLE_SPREAD = 0.03
# Each range's figure of a cell's length and cost in core cycles, its words
# and the start of its lines' ids.
VIEWS = {
    "short": (lambda length, cycles: cycles, style.COST_WORDS, "cost", "cost per call"),
    "long": (lambda length, cycles: length / cycles, style.BYTES_WORDS, "bytes-per-cycle",
             "bytes per core cycle"),
}


def pictures(grid):
    """The grid's pictures, each as (its part of the output's name, a function
    that draws it): one a range of lengths and group of offsets."""
    return style.length_and_offset_parts(grid.cells, lambda *part: draw(grid, *part))


def draw(grid, part, lowest, longest, offsets):
    """The panels of the offsets `offsets` over the lengths `lowest` to
    `longest` of the range `part`."""
    value, words, view_id, view_words = VIEWS[part]
    ticks_per_cycle = grid.context["ticks_per_core_cycle"]
    routines, styles = style.routine_styles((routine for routine, _ in grid.cells),
                                            style.aligned_by_offsets(grid.cells))
    forks = style.forks_of(grid.context, (cell for points in grid.cells.values()
                                          for cell in points.values()))
    figure, axes = style.new_figure(len(offsets))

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
                some, alone = style.split_states(style.several_states(points[x]), forks)
                several += [(x, shown(x, ticks), count) for ticks, count in some if ticks > 0]
                lone += [(x, shown(x, ticks)) for ticks, _ in alone if ticks > 0]
            style.draw_state_dots(axis, several, looks.colour,
                                  gid=f"states/{routine}/offset:{offset}")
            style.draw_lone(axis, [x for x, _ in lone], [y for _, y in lone], looks.colour,
                            gid=f"lone-states/{routine}/offset:{offset}")
            # Bytes per cycle grows as the cost falls: q1 gives the top of the
            # band there, as the floor gives the line.
            low = [shown(x, points[x].q1) for x in xs]
            high = [shown(x, points[x].q3) for x in xs]
            floors = [shown(x, points[x].min) for x in xs]
            if any(abs(h - l) > VISIBLE_SPREAD * abs(f) for l, h, f in zip(low, high, floors)):
                axis.fill_between(xs, low, high, color=looks.colour, alpha=0.13, linewidth=0)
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
        axis.set_ylabel(words, fontsize=style.LABEL_POINTS)
        style.panel_look(axis, f"start offset {offset} (address mod 16)")
    # One scale across the picture, so that its panels compare at a glance,
    # logarithmic: the routines of one range lie several times apart, and a
    # reading far off the others leaves the rest their room.
    in_view = [y for y in in_view if y > 0]
    for axis in axes:
        axis.set_yscale("log")
        style.mark_plainly(axis.yaxis, style.count_ticks)
        if in_view:
            axis.set_ylim(min(in_view) / 1.1, max(in_view) * 1.1)

    entries = style.routine_entries([routine for routine in routines if routine in drawn], styles)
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
