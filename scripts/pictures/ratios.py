"""The picture of ratios, of a comparison (strlen_sweep compare --format json)
or of a sweep against its baseline: each routine's ratio of the floors
against the text length, one line per routine ("ratio/ROUTINE/offset:N"),
one panel per start offset, the short texts (to 64 bytes) apart from the
long ones, on a logarithmic scale that reads faster and slower alike
(0.8 and 1.25). 1 is marked; an unsure cell is a ring
("unsure/ROUTINE/offset:N"); a cell whose ratio is null (a floor of no cost)
has no point, and its line breaks there. Where the cells give an interval of
their ratio, it is a bar across the point ("interval/ROUTINE/offset:N")."""

import math

from matplotlib.lines import Line2D

from . import style


def pictures(ratios):
    """The pictures of the ratios, each as (its part of the output's name, a
    function that draws it): one a range of lengths and group of offsets."""
    return style.length_and_offset_parts(ratios.ratios, lambda *part: draw(ratios, *part))


def shown(ratio):
    """A ratio's place on the log scale: none for a ratio that is null or
    not above 0."""
    return ratio.value if ratio.value is not None and ratio.value > 0 else math.nan


def draw(ratios, part, lowest, longest, offsets):
    """The panels of the offsets `offsets` over the lengths `lowest` to
    `longest` of the range `part`."""
    routines, styles = style.routine_styles((routine for routine, _ in ratios.ratios),
                                            style.aligned_by_offsets(ratios.ratios))
    figure, axes = style.new_figure(len(offsets))
    drawn, values = set(), [1.0]
    for axis, offset in zip(axes, offsets):
        axis.axhline(1, color="black", linewidth=0.9, zorder=1)
        for routine in routines:
            points = ratios.ratios.get((routine, offset), {})
            xs = sorted(length for length in points if lowest <= length <= longest)
            if not xs:
                continue
            looks = styles[routine]
            ys = [shown(points[x]) for x in xs]
            axis.plot(xs, ys, **looks.line(len(xs)), gid=f"ratio/{routine}/offset:{offset}")
            unsure = [(x, y) for x, y in zip(xs, ys) if points[x].unsure and not math.isnan(y)]
            style.draw_doubt(axis, [x for x, _ in unsure], [y for _, y in unsure], looks.colour,
                             gid=f"unsure/{routine}/offset:{offset}")
            intervals = [(x, *points[x].interval) for x, y in zip(xs, ys)
                         if points[x].interval and not math.isnan(y) and points[x].interval[0] > 0]
            if intervals:
                axis.vlines([x for x, _, _ in intervals], [low for _, low, _ in intervals],
                            [high for _, _, high in intervals], colors=looks.colour,
                            linewidth=1.1, alpha=0.7, zorder=2,
                            gid=f"interval/{routine}/offset:{offset}")
                drawn.add("interval")
            values += [y for y in ys if not math.isnan(y)]
            values += [bound for _, low, high in intervals for bound in (low, high)]
            drawn.add(routine)
            if unsure:
                drawn.add("unsure")
        style.length_axis(axis, part, lowest, longest)
        axis.set_yscale("log")
        style.mark_plainly(axis.yaxis, style.log_ticks)
        axis.set_ylabel(style.RATIO_WORDS, fontsize=style.LABEL_POINTS)
        style.panel_look(axis, f"start offset {offset} (address mod 16)")
    # One scale across the picture, so that its panels compare at a glance.
    for axis in axes:
        axis.set_ylim(min(values) / 1.08, max(values) * 1.08)

    entries = style.routine_entries([routine for routine in routines if routine in drawn], styles)
    if "unsure" in drawn:
        entries.append(style.doubt_handle("unsure: no verdict"))
    if "interval" in drawn:
        entries.append((Line2D([], [], color="black", marker="|", markersize=11,
                               markeredgewidth=1.1, linestyle="none"),
                        "the interval of the ratio"))
    title = (f"strlen_sweep: ratio of the floors on texts of "
             f"{style.lengths_words(lowest, longest)}, {style.offset_words(offsets)}")
    style.finish_layout(figure, title, entries,
                        f"{ratios.title}: below 1 faster, above 1 slower")
    return figure
