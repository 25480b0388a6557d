"""Checks a sweep's JSON file against Google Benchmark's layout:

    sweep_json_check.py SWEEP.json CELL...

The benchmarks hold exactly the CELLs given, in that order (run names like
QorbStrLen1A/len:191/offset:0), each with at least three "iteration" entries,
as many as its "repetitions" say, then the aggregates min, q1, median, q3 and
max; every entry has its figure in ns, ticks and core cycles, and each minimum
says whether it is confirmed and lists its levels, the first of them the
minimum itself. Prints what is wrong and exits 1, or exits 0."""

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
        while i < len(entries) and entries[i]["run_type"] == "iteration":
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
        if iterations < 3 or minimum.get("repetitions") != iterations:
            yield f"{cell}: {iterations} iterations, repetitions {minimum.get('repetitions')}"
        levels = minimum.get("levels")
        if not isinstance(minimum.get("confirmed"), bool) or not levels \
                or levels[0] != minimum["ticks"] or levels != sorted(levels):
            yield f"{cell}: confirmed {minimum.get('confirmed')}, levels {levels}, " \
                  f"minimum {minimum['ticks']}"
        seen.append(cell)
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
