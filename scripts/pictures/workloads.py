"""The picture of a workload run: for each mix and footprint a row of two
panels, each routine's cost per call in core cycles (bars
"cost/CELLNAME") beside its bytes per core cycle, the texts' mean length
over that cost (bars "bytes-per-cycle/CELLNAME"), independent calls beside
chained ones, each panel on its own scale and each bar with its figure
written at its end. A routine whose texts all start on 16 bytes is hatched
and named so. An unconfirmed floor's bar is grey and cross-hatched, whatever
its routine, its figure written "unconfirmed 5.7" ("unconfirmed/cost/CELLNAME"
and "unconfirmed/bytes-per-cycle/CELLNAME"), and the panel's scale is its
confirmed bars': a lone reading is no result, and must not read as the
panel's best.
Where a cell's forks settled at several costs, each cost several forks found
is a tick across the cost bar, as long as the share of the forks that found
it ("states/CELLNAME"), and each that one fork alone found a cross
("lone-states/CELLNAME")."""

import textwrap

from matplotlib.lines import Line2D
from matplotlib.patches import Patch

from . import style

# The bars of a routine, in units of the space between two routines: each
# dependence's place beside the routine's and its bar's thickness.
PLACES = (("independent", -0.2), ("chained", 0.2))
BAR_HEIGHT = 0.38
# The room a panel leaves at its right for the bars' figures, as a factor of
# the longest result's bar, and where an unconfirmed floor's longer words
# are written there.
FIGURES_ROOM, UNCONFIRMED_FIGURES_ROOM = 1.2, 1.45
# A chained bar's colour, lighter than its routine's.
CHAINED_ALPHA = 0.45
# The most characters of a line of a panel's title.
TITLE_CHARACTERS = 48
# At most this many rows, each a mix at a footprint, in one picture.
ROWS_PER_PICTURE = 2
# Each panel's figure of a cell's mean length and cost in core cycles, its
# axis's words, the start of its bars' ids, and how its figures are written.
VIEWS = (
    (lambda length, cycles: cycles, "cost per call, core cycles\n(lower is faster)", "cost",
     lambda value: f"{value:.3g}" if value < 1000 else f"{value:.0f}"),
    (lambda length, cycles: length / cycles, "bytes per core cycle\n(higher is faster)",
     "bytes-per-cycle", lambda value: f"{value:.2g}"),
)


def pictures(run):
    """The run's pictures, each as (its part of the output's name, a function
    that draws it): ROWS_PER_PICTURE workloads in each."""
    mixes = style.in_order_of_appearance(mix for _, mix, _ in run.cells)
    workloads = sorted({(mix, footprint) for _, mix, footprint in run.cells},
                       key=lambda workload: (mixes.index(workload[0]), workload[1]))
    groups = [workloads[i:i + ROWS_PER_PICTURE]
              for i in range(0, len(workloads), ROWS_PER_PICTURE)]

    def name(number, group):
        """The rows' numbers, from 1: "1-2", "3-4", "5"."""
        first = number * ROWS_PER_PICTURE + 1
        return f"{first}" + (f"-{first + len(group) - 1}" if len(group) > 1 else "")

    return [(name(number, group), lambda group=group: draw(run, group))
            for number, group in enumerate(groups)]


def draw(run, workloads):
    """The rows of the workloads `workloads`, each (mix, footprint)."""
    ticks_per_cycle = run.context["ticks_per_core_cycle"]
    aligned = {routine for (routine, _, _), dependences in run.cells.items()
               if any(cell.aligned_starts for cell in dependences.values())}
    routines, styles = style.routine_styles((routine for routine, _, _ in run.cells), aligned)
    forks = style.forks_of(run.context, (cell for dependences in run.cells.values()
                                         for cell in dependences.values()))
    height = max(style.PANEL_HEIGHT, 0.9 + 0.36 * len(routines))
    figure, axes = style.new_figure(2 * len(workloads), panel_height=height, sharey=True)
    drawn = set()
    for row, (mix, footprint) in enumerate(workloads):
        for column, (value, words, view_id, written) in enumerate(VIEWS):
            axis = axes[2 * row + column]
            # Where the bars and marks end, of confirmed floors and of the
            # others: the panel's scale is the results', and an unconfirmed
            # bar longer than they runs to its edge.
            ends = {True: [], False: []}
            for position, routine in enumerate(routines):
                looks = styles[routine]
                dependences = run.cells.get((routine, mix, footprint), {})
                for dependence, shift in PLACES:
                    cell = dependences.get(dependence)
                    if cell is None or cell.min <= 0:
                        continue
                    name = f"{routine}/mix:{mix}/footprint:{footprint}/{dependence}"

                    def figure_of(ticks, cell=cell):
                        return value(cell.mean_length, ticks / ticks_per_cycle)

                    end = figure_of(cell.min)
                    y = position + shift
                    axis.barh(y, end, height=BAR_HEIGHT, gid=f"{view_id}/{name}",
                              **bar_look(looks, dependence, cell.confirmed))
                    # The figure in a column at the panel's right, clear of
                    # the bar and of the marks on it; an unconfirmed floor's
                    # in grey, saying what it is, over a bar that may run
                    # beneath it.
                    if cell.confirmed:
                        axis.text(0.99, y, written(end), va="center", ha="right",
                                  transform=axis.get_yaxis_transform(),
                                  fontsize=style.TICK_POINTS - 1)
                    else:
                        axis.text(0.99, y, f"{style.UNCONFIRMED_WORDS} {written(end)}",
                                  va="center", ha="right", transform=axis.get_yaxis_transform(),
                                  fontsize=style.TICK_POINTS - 1, fontstyle="italic",
                                  color=style.UNCONFIRMED_TEXT, zorder=4,
                                  bbox=dict(facecolor="white", linewidth=0, pad=0.5),
                                  gid=f"unconfirmed/{view_id}/{name}")
                    ends[cell.confirmed].append(end)
                    drawn.add(dependence)
                    if looks.aligned_only:
                        drawn.add("aligned")
                    if not cell.confirmed:
                        drawn.add("doubt")
                    if column == 0:
                        ends[cell.confirmed] += draw_states(axis, cell, y, figure_of, forks,
                                                            name, drawn)
            axis.set_xlim(0, max(ends[True] or ends[False], default=1)
                          * (FIGURES_ROOM if not ends[False] else UNCONFIRMED_FIGURES_ROOM))
            style.mark_plainly(axis.xaxis, style.even_ticks)
            axis.set_xlabel(words, fontsize=style.LABEL_POINTS)
            # The panel's measure is its axis's words; its title names the
            # workload, a long mix's name (a file's) over several lines.
            style.panel_look(axis, "\n".join(textwrap.wrap(
                f"{mix}, texts over {style.footprint_words(footprint)}", TITLE_CHARACTERS)))
            axis.grid(False, axis="y")
    axes[0].set_yticks(range(len(routines)))
    axes[0].set_yticklabels([label(routine, styles[routine]) for routine in routines],
                            fontsize=style.TICK_POINTS)
    axes[0].set_ylim(len(routines) - 0.5, -0.5)

    entries = [(Patch(facecolor="grey"), "independent calls (throughput)"),
               (Patch(facecolor="grey", alpha=CHAINED_ALPHA), "chained calls (latency)")]
    if "aligned" in drawn:
        entries.append(style.aligned_handle())
    if "doubt" in drawn:
        entries.append((Patch(**bar_look(None, "independent", False)),
                        "floor not confirmed: no result"))
    if "states" in drawn:
        entries.append((Line2D([], [], color="black", marker="|", markersize=10,
                               markeredgewidth=1.6, linestyle="none"),
                        "a cost several forks found, as long as their share"))
    if "lone" in drawn:
        entries.append(style.lone_handle())
    title = "strlen_sweep workloads: cost per call and bytes per core cycle"
    style.finish_layout(figure, title, entries,
                        f"{style.floor_words(run.context)}\n{style.machine_words(run.context)}")
    return figure


def label(routine, looks):
    """A routine's name beside its bars, with the words of an aligned-only one."""
    return f"{routine}\n({style.ALIGNED_WORDS})" if looks.aligned_only else routine


def bar_look(looks, dependence, confirmed):
    """The keywords of a routine's bar: full colour for independent calls,
    lighter for chained ones, hatched for aligned texts only; an
    unconfirmed floor's, whatever the routine, grey and cross-hatched, no
    result to choose by."""
    if not confirmed:
        return dict(facecolor=style.UNCONFIRMED_FACE, edgecolor=style.UNCONFIRMED_EDGE,
                    hatch=style.UNCONFIRMED_HATCH, linewidth=0)
    look = dict(facecolor=looks.colour, edgecolor=looks.colour, linewidth=0,
                alpha=1 if dependence == "independent" else CHAINED_ALPHA)
    if looks.aligned_only:
        look.update(hatch=style.ALIGNED_HATCH, edgecolor="white")
    return look


def draw_states(axis, cell, y, figure_of, forks, name, drawn):
    """Marks on the bar at `y` at each of the cell's states, where it has
    several: a tick across the bar, as long as the share of the forks that
    found it, for a cost several forks found; a cross for one that one fork
    alone found. Gives where they lie."""
    some, alone = style.split_states(style.several_states(cell), forks)
    some = [(figure_of(ticks), count) for ticks, count in some if ticks > 0]
    alone = [figure_of(ticks) for ticks, _ in alone if ticks > 0]
    total = sum(count for _, count in some) + len(alone)
    if some:
        halves = [BAR_HEIGHT / 2 * count / total for _, count in some]
        axis.vlines([level for level, _ in some], [y - half for half in halves],
                    [y + half for half in halves], colors="black", linewidth=1.6, zorder=3,
                    gid=f"states/{name}")
        drawn.add("states")
    if alone:
        style.draw_lone(axis, alone, [y] * len(alone), "black", gid=f"lone-states/{name}")
        drawn.add("lone")
    return [level for level, _ in some] + alone
