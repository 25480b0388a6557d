"""The picture of ratios, of a comparison or of a sweep against its
baseline: the ratio of the floors against text length, one line per routine,
one panel per start offset; where the cells give the interval of their
ratio, a bar across each point ("interval/ROUTINE/offset:N")."""

import math

from . import style  # first: it chooses the backend that pyplot loads

import matplotlib.pyplot as plt
from matplotlib.lines import Line2D


def draw_ratios(title, ratios):
    routines, colours, dashes = style.routine_styles(routine for routine, _ in ratios)
    offsets = sorted({offset for _, offset in ratios})
    columns = min(len(offsets), style.PANELS_PER_ROW)
    rows = math.ceil(len(offsets) / columns)
    figure, axes = plt.subplots(rows, columns, squeeze=False,
                                figsize=(style.PANEL_WIDTH * columns + 0.4,
                                         style.PANEL_HEIGHT * rows))
    drawn_intervals = False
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
            # Where a cell gives the interval of its ratio: a bar across the
            # point from its low end to its high end.
            intervals = [(x, *lengths[x][2]) for x, y in zip(xs, ys)
                         if lengths[x][2] and not math.isnan(y) and lengths[x][2][0] > 0]
            if intervals:
                axis.vlines([x for x, _, _ in intervals], [low for _, low, _ in intervals],
                            [high for _, _, high in intervals], colors=colours[routine],
                            linewidth=1.1, alpha=0.7, zorder=2,
                            gid=f"interval/{routine}/offset:{offset}")
                drawn_intervals = True
        axis.set_xscale("symlog", linthresh=16, linscale=0.6)
        axis.set_yscale("log")
        style.mark_plainly(axis.xaxis, style.length_ticks, minor_ticks=False)
        style.mark_plainly(axis.yaxis, style.log_ticks)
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
    labels = [style.legend_label(routine) for routine in routines]
    handles.append(Line2D([], [], color="grey", marker="o", markerfacecolor="none",
                          linestyle="none"))
    labels.append("unsure")
    if drawn_intervals:
        handles.append(Line2D([], [], color="grey", marker="|", markersize=11,
                              markeredgewidth=1.1, linestyle="none"))
        labels.append("the interval of the ratio")
    style.finish_layout(figure, f"strlen_sweep: {title}; below 1 faster, above 1 slower",
                  handles, labels)
    return figure
