"""The reference of the sweep's outputs and flags lists exactly what the program has.

    formats_reference_check.py SWEEP FORMATS_MD FLAGS_MD WORK_DIR

Runs short real sweeps (SWEEP): a grid against a baseline with every
repetition, a workload run of a mix and a file of texts against a baseline,
each as JSON and as CSV, and compare of two and of three of them; gathers
every field and column they write, and checks each list of FORMATS_MD
(docs/formats.md) marked `<!-- checked: ... -->` against it, both ways: a
field written but not listed, or listed but never written, fails.

Then checks the flags of FLAGS_MD (docs/flags.md) against the program's
help and what it does with them: every flag `--help` shows is listed and
every flag listed is shown, for the sweep and for compare; a flag listed
as needing others is refused without them, with a line naming it, and
taken beside each of them (the command line passes, and the sweep stops
only at an --output it cannot write, before measuring anything); and its
help begins "With ..." naming each of them, where a flag that needs none
has a help that does not.
"""

import csv
import io
import json
import os
import re
import subprocess
import sys


def documented_rows(path):
    """Each checked table's rows by its mark's name: the first column's
    name, and the backquoted items of the second column (none where the
    table has one column)."""
    tables = {}
    name = None
    for line in open(path, encoding="utf-8"):
        mark = re.match(r"<!-- checked: (.+) -->", line.strip())
        if mark:
            name = mark.group(1)
            tables[name] = {}
            continue
        if name is None:
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not line.startswith("|"):
            if tables[name]:
                name = None
            continue
        first = re.fullmatch(r"`([^`]+)`", cells[0])
        if first:
            second = cells[1] if len(cells) > 2 else ""
            tables[name][first.group(1)] = re.findall(r"`([^`]+)`", second)
    return tables


def documented(path):
    """The first column of each checked table, by its mark's name."""
    return {name: set(rows) for name, rows in documented_rows(path).items()}


def help_flags(text):
    """The flags a help text shows: each one's value's name ("" for a
    switch) and its description."""
    flags = {}
    lines = text.splitlines()
    for i, line in enumerate(lines):
        option = re.match(r"  (?:-\w,)?(--[\w-]+)(.*)$", line)
        if not option:
            continue
        # One space before a value's name, the column's padding before the
        # description, or the description on the next line.
        rest = option.group(2)
        parts = ["", rest.strip()] if rest.startswith("  ") else re.split(
            r"\s{2,}", rest.strip(), maxsplit=1)
        value = parts[0]
        description = parts[1] if len(parts) > 1 and parts[1] else lines[i + 1].strip()
        flags[option.group(1)] = (value, description)
    return flags


# A value each flag that takes one is given in the runs below: what it is
# does not matter, only that the sweep would take it.
SAMPLE_VALUES = {"--routines": "_strlen", "--lengths": "1", "--offsets": "0",
                 "--mix": "uniform:1-20", "--texts": "texts.txt", "--texts0": "texts.txt",
                 "--save-mix": "saved.mix", "--footprint": "4K", "--dependence": "chained",
                 "--repetitions": "9", "--forks": "6", "--jobs": "2", "--time-limit": "1",
                 "--format": "json", "--baseline": "_strlen", "--threshold": "3"}


def flag_problems(sweep, work_dir, flags_md):
    """What the flags' reference gets wrong of the program's help and of
    what the program does with the flags it lists as needing others."""
    tables = documented_rows(flags_md)
    problems = []
    unwritable = os.path.join(work_dir, "no such folder", "results")
    for table, command in (("sweep flags", []), ("compare flags", ["compare"])):
        listed = tables.get(table)
        if listed is None:
            problems.append(f"{flags_md} has no list '{table}'")
            continue
        shown = help_flags(subprocess.run([sweep, *command, "--help"], capture_output=True,
                                          text=True).stdout)
        problems += [f"'{table}': {flag} is in the help but not listed"
                     for flag in sorted(set(shown) - set(listed))]
        problems += [f"'{table}': {flag} is listed but not in the help"
                     for flag in sorted(set(listed) - set(shown))]

        def arguments(flag_and_value):
            flag, _, value = flag_and_value.partition(" ")
            if value or not shown.get(flag, ("",))[0]:
                return [flag, value] if value else [flag]
            if flag not in SAMPLE_VALUES:
                problems.append(f"'{table}': no sample value to give {flag}")
            return [flag, SAMPLE_VALUES.get(flag, "")]

        for flag, needs in sorted(listed.items()):
            if flag not in shown or flag == "--help":
                continue
            lead = shown[flag][1].split(":")[0]
            if not needs:
                if lead.startswith("With "):
                    problems.append(f"'{table}': {flag}'s help begins '{lead}', "
                                    "but it is listed as needing nothing")
                continue
            for need in needs:
                if not lead.startswith("With ") or not re.search(
                        r"(?<![\w-])" + re.escape(need) + r"(?![\w-])", lead):
                    problems.append(f"'{table}': {flag}'s help begins '{lead}', "
                                    f"not 'With' naming {need}")

            def taken(*given):
                """Whether the command line passes: the run stops only at
                the --output it cannot write."""
                done = subprocess.run([sweep, *command, *given, "--output", unwritable],
                                      cwd=work_dir, capture_output=True, text=True)
                return done.stderr.startswith("strlen_sweep: cannot write the results"), done

            accepted, alone = taken(*arguments(flag))
            if accepted or alone.returncode != 2 or flag not in alone.stderr:
                problems.append(f"'{table}': {flag} without {', '.join(needs)} was not refused "
                                f"by name: exit code {alone.returncode}, {alone.stderr.strip()}")
            for need in needs:
                accepted, beside = taken(*arguments(need), *arguments(flag))
                if not accepted:
                    problems.append(f"'{table}': {flag} beside {need} was not taken: exit code "
                                    f"{beside.returncode}, {beside.stderr.strip()}")
            # Nothing else it is given beside makes it taken: the list of
            # what it needs is whole.
            needed = {need.partition(" ")[0] for need in needs}
            for other in sorted(set(listed) & set(shown) - needed - {flag, "--help", "--output"}):
                if taken(*arguments(other), *arguments(flag))[0]:
                    problems.append(f"'{table}': {flag} is taken beside {other}, which is not "
                                    "listed among what it needs")
    return problems


def run(sweep, work_dir, *arguments):
    done = subprocess.run([sweep, *arguments], cwd=work_dir, capture_output=True, text=True)
    # 1 where a cell is slower against its baseline, 4 where none could be
    # judged: these sweeps are too short to promise either.
    if done.returncode not in (0, 1, 4):
        sys.exit(f"{arguments}: exit code {done.returncode}\n{done.stderr}")
    return done.stdout


def main(argv):
    sweep, formats, flags_md, work_dir = argv[1], argv[2], argv[3], argv[4]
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
    problems += flag_problems(sweep, work_dir, flags_md)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
