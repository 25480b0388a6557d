"""The picture of a grid's sweep: cost per call and bytes per core cycle
against text length, one line per routine, one panel per start offset."""

import math

from . import style  # first: it chooses the backend that pyplot loads

import matplotlib.pyplot as plt
from matplotlib.lines import Line2D

# A quartile band narrower than this, relative to the minimum, would not
# show; it is left out so the lines stay clear.
VISIBLE_SPREAD = 0.03


def draw_grid(context, cells, unconfirmed, states):
    ticks_per_cycle = context["ticks_per_core_cycle"]
    routines, colours, dashes = style.routine_styles(routine for routine, _ in cells)
    offsets = sorted({offset for _, offset in cells})
    columns = min(len(offsets), style.PANELS_PER_ROW)
    rows_per_view = math.ceil(len(offsets) / columns)
    figure, axes = plt.subplots(2 * rows_per_view, columns, squeeze=False,
                                figsize=(style.PANEL_WIDTH * columns + 0.4,
                                         style.PANEL_HEIGHT * 2 * rows_per_view))
    # Each view's label, its figure of a length and a cost, its scale, and the
    # start of its lines' ids.
    views = (
        ("cost per call (core cycles, log scale)", lambda length, cycles: cycles, "log", "cost"),
        ("bytes per core cycle", lambda length, cycles: length / cycles, "linear",
         "bytes-per-cycle"),
    )
    for view_index, (label, value, y_scale, view_id) in enumerate(views):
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
                          linewidth=1.4, gid=f"{view_id}/{routine}/offset:{offset}")
                # Where the forks settled at several costs: a dot at each, its
                # area the forks that found it, drawn under the floor's line
                # (a cost of no ticks or below has no place on the log scale).
                dots = [(x, ticks / ticks_per_cycle, forks) for x in xs
                        for ticks, forks in style.several_states(states, (routine, offset, x))
                        if ticks > 0]
                if view_id == "cost" and dots:
                    axis.scatter([x for x, _, _ in dots], [cycles for _, cycles, _ in dots],
                                 s=[style.STATE_AREA_PER_FORK * forks for _, _, forks in dots],
                                 color=colours[routine], alpha=style.STATE_ALPHA, linewidths=0,
                                 zorder=1.5, gid=f"states/{routine}/offset:{offset}")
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
            style.mark_plainly(axis.xaxis, style.length_ticks, minor_ticks=False)
            if y_scale == "log":
                style.mark_plainly(axis.yaxis, style.log_ticks)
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

    drawn_states = any(style.several_states(states, cell) for cell in states)
    title = (f"strlen_sweep: {style.floor_text(context)}, quartiles as a light band where wide"
             + ("; where a cell's forks settled at several costs, a dot at each, "
                "sized by the forks that found it" if drawn_states else "")
             + f"\n{style.machine_line(context)}")
    handles = [Line2D([], [], color=colours[routine], linestyle=dashes[routine], linewidth=2)
               for routine in routines]
    labels = [style.legend_label(routine) for routine in routines]
    if unconfirmed:
        handles.append(Line2D([], [], color="grey", marker="o", markerfacecolor="none",
                              linestyle="none"))
        labels.append("floor not confirmed")
    if drawn_states:
        forks = style.forks_of(context, states)
        for count in sorted({1, (forks + 1) // 2, forks}):
            handles.append(Line2D([], [], color="grey", alpha=style.STATE_ALPHA, marker="o",
                                  markersize=math.sqrt(style.STATE_AREA_PER_FORK * count),
                                  markeredgewidth=0, linestyle="none"))
            labels.append(f"cost {count} fork{'s' if count > 1 else ''} found")
    style.finish_layout(figure, title, handles, labels)
    return figure
