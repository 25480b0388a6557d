"""The reference of the sweep's outputs lists exactly what the program writes.

    formats_reference_check.py SWEEP FORMATS_MD WORK_DIR

Runs short real sweeps (SWEEP): a grid against a baseline with every
repetition, a workload run of a mix and a file of texts against a baseline,
each as JSON and as CSV, and compare of two and of three of them; gathers
every field and column they write, and checks each list of FORMATS_MD
(docs/formats.md) marked `<!-- checked: ... -->` against it, both ways: a
field written but not listed, or listed but never written, fails.
"""

import csv
import io
import json
import os
import re
import subprocess
import sys


def documented(path):
    """The first column of each checked table, by its mark's name."""
    lists = {}
    name = None
    for line in open(path, encoding="utf-8"):
        mark = re.match(r"<!-- checked: (.+) -->", line.strip())
        if mark:
            name = mark.group(1)
            lists[name] = set()
            continue
        if name is None:
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not line.startswith("|"):
            if lists[name]:
                name = None
            continue
        first = re.fullmatch(r"`([^`]+)`", cells[0])
        if first:
            lists[name].add(first.group(1))
    return lists


def run(sweep, work_dir, *arguments):
    done = subprocess.run([sweep, *arguments], cwd=work_dir, capture_output=True, text=True)
    # 1 where a cell is slower against its baseline, 4 where none could be
    # judged: these sweeps are too short to promise either.
    if done.returncode not in (0, 1, 4):
        sys.exit(f"{arguments}: exit code {done.returncode}\n{done.stderr}")
    return done.stdout


def main(argv):
    sweep, formats, work_dir = argv[1], argv[2], argv[3]
    os.makedirs(work_dir, exist_ok=True)
    with open(os.path.join(work_dir, "texts.txt"), "w") as texts:
        texts.write("one\ntwo words\n\nthree\n")
    quick = ["--time-limit", "0.6"]
    grid = ["--routines", "_strlen,QorbStrLen1A", "--lengths", "1,64", "--offsets", "0,1",
            "--baseline", "_strlen", *quick]
    workloads = ["--routines", "_strlen,QorbStrLen1A,StrSizeA", "--mix", "uniform:1-20",
                 "--texts", "texts.txt", "--footprint", "4K", "--baseline", "_strlen", *quick]
    run(sweep, work_dir, *grid, "--format", "json", "--all-repetitions", "--output", "grid.json")
    run(sweep, work_dir, *workloads, "--format", "json", "--output", "workloads.json")
    written = {name: set() for name in (
        "csv columns", "json context", "json fork_runs", "json texts", "json entry", "json min",
        "json summary", "compare csv columns", "compare json", "compare json of three")}
    for flags in (grid, workloads):
        header = run(sweep, work_dir, *flags, "--format", "csv").splitlines()[0]
        written["csv columns"] |= set(next(csv.reader(io.StringIO(header))))
    min_fields = set()
    other_fields = set()
    for name in ("grid.json", "workloads.json"):
        sweep_json = json.load(open(os.path.join(work_dir, name)))
        context = sweep_json["context"]
        written["json context"] |= set(context)
        for fork in context["fork_runs"]:
            written["json fork_runs"] |= set(fork)
        for source in context.get("texts", []):
            written["json texts"] |= set(source)
        for entry in sweep_json["benchmarks"]:
            (min_fields if entry.get("aggregate_name") == "min" else other_fields).update(entry)
        written["json summary"] |= set(sweep_json["summary"])
    written["json entry"] = other_fields
    written["json min"] = min_fields - other_fields
    compare_csv = run(sweep, work_dir, "compare", "grid.json", "grid.json", "--format", "csv")
    written["compare csv columns"] = set(compare_csv.splitlines()[0].split(","))
    written["compare json"] = set(json.loads(
        run(sweep, work_dir, "compare", "grid.json", "grid.json", "--format", "json")))
    written["compare json of three"] = set(json.loads(
        run(sweep, work_dir, "compare", "grid.json", "grid.json", "grid.json", "--format", "json")))

    lists = documented(formats)
    problems = []
    for name, fields in written.items():
        listed = lists.get(name)
        if listed is None:
            problems.append(f"{formats} has no list '{name}'")
            continue
        for field in sorted(fields - listed):
            problems.append(f"'{name}': {field} is written but not listed")
        for field in sorted(listed - fields):
            problems.append(f"'{name}': {field} is listed but not written")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
