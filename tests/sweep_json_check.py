"""Checks a sweep's JSON file against Google Benchmark's layout:

    sweep_json_check.py SWEEP.json CELL...

The benchmarks hold exactly the CELLs given, in that order (run names like
QorbStrLen1A/len:191/offset:0), each with either no "iteration" entries (the
compact form) or as many as its "repetitions" say, then the
aggregates min, q1, median, q3 and max; the minimum is the least of the
iterations and no more than any aggregate, and no more repetitions count than
measurements were made; every entry has its figure in ns, ticks and core
cycles, and each minimum says whether it is confirmed and settled and lists its
levels, the first of them the minimum itself; a cell no fork gave a floor (most
of each fork's measurements of it impossible: the machine's draw) has none of
these, no figure and its impossible measurements counted. Prints what is wrong
and exits 1, or exits 0."""

import json
import sys

AGGREGATES = ["min", "q1", "median", "q3", "max"]


def problems(sweep, cells):
    context = sweep.get("context", {})
    for key in ("ticks_per_ns", "ticks_per_core_cycle"):
        if not context.get(key, 0) > 0:
            yield f"context.{key} is {context.get(key)}"
    entries = sweep.get("benchmarks", [])
    for entry in entries:
        if entry.get("time_unit") != "ns" or not all(
                isinstance(entry.get(key), (int, float)) for key in ("real_time", "ticks",
                                                                     "core_cycles")):
            yield f"{entry.get('name')} lacks a figure"
    seen = []
    i = 0
    while i < len(entries):
        cell = entries[i]["run_name"]
        iterations = 0
        figures = []
        while i < len(entries) and entries[i]["run_type"] == "iteration":
            figures.append(entries[i]["ticks"])
            if entries[i]["run_name"] != cell or entries[i]["repetition_index"] != iterations:
                yield f"iteration {i} ({entries[i]['name']}) out of place"
            iterations += 1
            i += 1
        aggregates = entries[i:i + len(AGGREGATES)]
        i += len(AGGREGATES)
        names = [(entry.get("run_name"), entry.get("aggregate_name")) for entry in aggregates]
        if names != [(cell, name) for name in AGGREGATES]:
            yield f"{cell}: aggregates {names}"
            continue
        minimum = aggregates[0]
        repetitions = minimum.get("repetitions", 0)
        seen.append(cell)
        if minimum.get("fork_floors") == [] and not iterations:
            # No fork gave the cell a floor: the machine made most of each
            # fork's measurements of it impossible. It has no figure then,
            # and says so.
            if repetitions != 0 or minimum.get("levels") != [] or minimum.get("confirmed") \
                    or not minimum.get("impossible_measurements", 0) > 0 \
                    or any(entry["ticks"] != 0 for entry in aggregates):
                yield f"{cell}: no fork's floor, yet repetitions {repetitions}, " \
                      f"levels {minimum.get('levels')}, confirmed {minimum.get('confirmed')}, " \
                      f"impossible {minimum.get('impossible_measurements')}"
            continue
        if (iterations and repetitions != iterations) or repetitions < 1 \
                or repetitions > minimum.get("measurements", 0):
            yield f"{cell}: {iterations} iterations, repetitions {repetitions}, " \
                  f"measurements {minimum.get('measurements')}"
        if figures and min(figures) != minimum["ticks"]:
            yield f"{cell}: minimum {minimum['ticks']}, least iteration {min(figures)}"
        if any(entry["ticks"] < minimum["ticks"] for entry in aggregates):
            yield f"{cell}: an aggregate below the minimum {minimum['ticks']}"
        levels = minimum.get("levels")
        if not isinstance(minimum.get("confirmed"), bool) \
                or not isinstance(minimum.get("settled"), bool) or not levels \
                or levels[0] != minimum["ticks"] or levels != sorted(levels):
            yield f"{cell}: confirmed {minimum.get('confirmed')}, levels {levels}, " \
                  f"minimum {minimum['ticks']}"
    if seen != cells:
        yield f"cells {seen}, expected {cells}"


def main():
    with open(sys.argv[1]) as file:
        sweep = json.load(file)
    found = list(problems(sweep, sys.argv[2:]))
    for problem in found:
        print(problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
