"""The picture of a workload run: bytes per core cycle of each routine,
independent calls beside chained ones, one panel per mix and footprint."""

import math

from . import style  # first: it chooses the backend that pyplot loads

import matplotlib.pyplot as plt
from matplotlib.lines import Line2D
from matplotlib.patches import Patch

# A workload picture's bar, in units of the space between two routines.
BAR_WIDTH = 0.38


def draw_workloads(context, cells, unconfirmed, states):
    ticks_per_cycle = context["ticks_per_core_cycle"]
    routines, colours, _ = style.routine_styles(routine for routine, _, _ in cells)
    mixes = style.in_order_of_appearance(m for _, m, _ in cells)
    panels = sorted({(mix, footprint) for _, mix, footprint in cells},
                    key=lambda panel: (mixes.index(panel[0]), panel[1]))
    columns = min(len(panels), style.PANELS_PER_ROW)
    rows = math.ceil(len(panels) / columns)
    figure, axes = plt.subplots(rows, columns, squeeze=False,
                                figsize=(max(style.PANEL_WIDTH, 0.55 * len(routines) + 1.2)
                                         * columns + 0.4, style.PANEL_HEIGHT * rows))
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
                name = f"{routine}/mix:{mix}/footprint:{footprint}/{dependence}"
                axis.bar(position + shift, bytes_per_cycle, width=BAR_WIDTH,
                         color=colours[routine],
                         alpha=1 if dependence == "independent" else 0.45,
                         hatch="//" if dependence == "chained" else None,
                         edgecolor="black" if doubtful else colours[routine],
                         linestyle="--" if doubtful else "-", linewidth=0.8,
                         gid=f"bytes-per-cycle/{name}")
                # Where the forks settled at several costs: a tick across the
                # bar at each, as long as the share of the forks that found it.
                found = [(figures["mean_length"] / (ticks / ticks_per_cycle), forks)
                         for ticks, forks in style.several_states(states, (routine, mix, footprint,
                                                                     dependence))
                         if ticks > 0]
                if found:
                    forks = sum(forks for _, forks in found)
                    half_widths = [BAR_WIDTH / 2 * count / forks for _, count in found]
                    axis.hlines([level for level, _ in found],
                                [position + shift - half for half in half_widths],
                                [position + shift + half for half in half_widths],
                                colors="black", linewidth=1.6, zorder=3,
                                gid=f"states/{name}")
                    ceiling = max([ceiling] + [level for level, _ in found])
        axis.set_xticks(range(len(routines)))
        axis.set_xticklabels(routines, rotation=40, ha="right", fontsize=8)
        axis.set_title(f"mix {mix}, texts over {style.footprint_text(footprint)}", fontsize=10)
        axis.set_ylabel("bytes per core cycle\n(mean length / floor)", fontsize=9)
        axis.grid(True, axis="y", alpha=0.3)
        axis.tick_params(axis="y", labelsize=8)
    for axis in figure.axes:
        axis.set_ylim(0, ceiling * 1.08 or 1)
    for panel in range(len(panels), rows * columns):
        axes[panel // columns][panel % columns].set_visible(False)

    drawn_states = any(style.several_states(states, cell) for cell in states)
    title = (f"strlen_sweep workloads: {style.floor_text(context)}; "
             f"independent calls (throughput) beside chained ones (latency)"
             + ("; where a cell's forks settled at several costs, a tick at each, as long "
                "as the share of the forks that found it" if drawn_states else "")
             + f"\n{style.machine_line(context)}")
    handles = [Patch(facecolor="grey"), Patch(facecolor="grey", alpha=0.45, hatch="//")]
    labels = ["independent calls", "chained calls"]
    if unconfirmed:
        handles.append(Patch(facecolor="white", edgecolor="black", linestyle="--"))
        labels.append("floor not confirmed")
    if drawn_states:
        handles.append(Line2D([], [], color="black", linewidth=1.6))
        labels.append("cost some forks found")
    style.finish_layout(figure, title, handles, labels)
    return figure
