"""The plot's layouts, drawn from made-up sweeps: for a grid of 1, 2, 4 and 16
start offsets and of one and of nine routines, and for workloads of one to five
panels, the title stays whole and clear of the legend and the panels, and
nothing runs off the picture.

    plot_layout_check.py PLOT_SWEEP.py

Prints each layout that does not hold, and exits 1 if any does not."""

import importlib.util
import sys

spec = importlib.util.spec_from_file_location("plot_sweep", sys.argv[1])
plot = importlib.util.module_from_spec(spec)
spec.loader.exec_module(plot)

CONTEXT = {"ticks_per_core_cycle": 0.753, "ticks_per_ns": 2.445, "repetitions": 9,
           "host_name": "a host with a long name", "system": "Linux",
           "processor": "AMD EPYC 7B13 64-Core Processor", "date": "2026-12-22"}
ROUTINES = plot.KNOWN_ROUTINES + ["MyOwnRoutine"]


def figures(cost):
    return {"min": cost, "q1": cost * 1.01, "q3": cost * 1.04}


def grid(offsets, routines):
    cells = {(routine, offset): {length: figures(4 + length / (r + 1))
                                 for length in (0, 1, 8, 16, 64, 191, 1024, 4096)}
             for r, routine in enumerate(routines) for offset in offsets}
    unconfirmed = {(routines[0], offsets[0], 64)}
    return plot.draw_grid(CONTEXT, cells, unconfirmed, {})


def workloads(panels, routines):
    cells = {}
    for p in range(panels):
        for r, routine in enumerate(routines):
            cells[(routine, "spec2017" if p % 2 == 0 else "uniform:1-64", 16384 << (4 * p))] = {
                dependence: dict(figures(10 + r + 5 * p), mean_length=12.9)
                for dependence in ("independent", "chained")}
    return plot.draw_workloads(CONTEXT, cells, set(), {})


failures = 0
cases = [(f"grid of {len(offsets)} offsets, {count} routines", grid, offsets, count)
         for offsets in ([0], [0, 1], [0, 1, 4, 7], list(range(16)))
         for count in (1, 9)]
cases += [(f"workloads in {panels} panels, {count} routines", workloads, panels, count)
          for panels in (1, 2, 5) for count in (1, 9)]
for name, draw, layout, count in cases:
    figure = draw(layout, ROUTINES[:count])
    problems = plot.layout_problems(figure)
    if problems:
        failures += 1
        print(f"{name}: {'; '.join(problems)}")
    import matplotlib.pyplot as plt
    plt.close(figure)
print(f"{len(cases) - failures} of {len(cases)} layouts hold")
sys.exit(1 if failures else 0)
