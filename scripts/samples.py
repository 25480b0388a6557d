"""Runs the commands whose output the README shows, and prints each as the
README shows it: trimmed to the lines that make its point, with a line
that says when, on what and how it was taken.

    scripts/samples [NAME...]     (all of them when no name is given)

Each sample is a command as a user types it (through scripts/benchmark),
the lines of its output to keep (regular expressions; a run of lines left
out shows as "..."), and a note. Run it on the machine and in the hour the
README's figures are to come from, and paste what it prints.
"""

import datetime
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# name: (command, lines to keep, what the sample shows)
SAMPLES = {
    "grid": (
        "scripts/benchmark sweep",
        [r"^strlen_sweep on ", r"^the fastest", r"^(0-16|17-64|65-256|257-1024|1025-) "],
        "the default grid's summary: the fastest routine per band of lengths, aligned and not",
    ),
    "texts": (
        "find /usr/include -name '*.h' | scripts/benchmark sweep --texts - "
        "--routines strlen,_strlen,StrSizeA,StringLength_Mmx_Min --baseline strlen "
        "--dependence independent",
        [r"^texts:", r"^routine ", r"^(strlen|_strlen|StringLength_Mmx_Min|StrSizeA) +texts",
         r"^the fastest", r"^texts:stdin 16K", r"^against the baseline", r"^(_strlen|StringLength_Mmx_Min) +[0-9]"],
        "a workload of your own texts: the paths of /usr/include's headers, one a line",
    ),
    "mix": (
        "scripts/benchmark sweep --mix docs/mixes/c-names.mix --baseline strlen",
        [r"^routine ", r"^strlen +c-names", r"^_strlen +c-names", r"^StrSizeA +c-names",
         r"^the fastest", r"^c-names", r"^against the baseline", r"^[A-Za-z_0-9]+ +[0-9]+ +[0-9.]+ +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+$"],
        "a workload of a mix file: the lengths of the identifiers in /usr/include's headers",
    ),
    "paired": (
        "STRLEN_EXTRA_ROUTINES=tests/fixtures/twin_routines scripts/benchmark sweep "
        "--routines TwinBlocksA,TwinBlocksB,TwinBlocksPlus --lengths 16,64,256,1024 --offsets 0 "
        "--baseline TwinBlocksA; echo \"exit code $?\"",
        [r"^routine ", r"^Twin[A-Za-z]+ +[0-9]", r"^against the baseline", r"^exit code"],
        "two versions of a routine in one sweep, the old as the baseline: "
        "TwinBlocksB is TwinBlocksA's twin, TwinBlocksPlus does one block step more a call",
    ),
    "placement": (
        "STRLEN_EXTRA_ROUTINES=tests/fixtures/twin_routines scripts/benchmark sweep "
        "--routines ByteHeadWordsA,ByteHeadWordsB --lengths 1-7 --offsets 0,1 "
        "--baseline ByteHeadWordsA; echo \"exit code $?\"",
        [r"^routine ", r"^ByteHeadWords[AB] +[0-9]", r"^against the baseline",
         r"^ByteHeadWordsB +[0-9]+ +[0-9.]+", r"^exit code"],
        "one routine under two names, a branchy byte head whose cost depends on where its code "
        "lies, the one the baseline of the other",
    ),
    "repeat": (
        "for run in a b c; do scripts/benchmark sweep --format json --output $run.json; done; "
        "build/linux-i686-run/strlen_sweep compare a.json b.json c.json",
        [r".*"],
        "three default sweeps back to back, and how well their floors repeat",
    ),
    "report": ("scripts/benchmark", [r".*"], "the report"),
}


def machine():
    family = "?"
    model = "?"
    for line in open("/proc/cpuinfo"):
        if line.startswith("cpu family") and family == "?":
            family = line.split(":")[1].strip()
        if line.startswith("model name") and model == "?":
            model = line.split(":")[1].strip()
    processors = os.cpu_count()
    who = "as root" if os.geteuid() == 0 else "not as root (priority not raised)"
    code = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"],
                          capture_output=True, text=True).stdout.strip() or "?"
    when = datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M")
    return f"{when}, {model} (CPU family {family}, {processors} processors), Linux, {who}, code at {code}"


def trimmed(output, keep):
    patterns = [re.compile(pattern) for pattern in keep]
    lines = []
    left_out = False
    for line in output.splitlines():
        if any(pattern.search(line) for pattern in patterns):
            if left_out:
                lines.append("...")
            lines.append(line)
            left_out = False
        else:
            left_out = True
    if left_out:
        lines.append("...")
    return lines


def main(argv):
    names = argv[1:] or list(SAMPLES)
    for name in names:
        if name not in SAMPLES:
            sys.exit(f"samples: no sample '{name}' (samples: {', '.join(SAMPLES)})")
    work = os.path.join(ROOT, "build", "samples")
    os.makedirs(work, exist_ok=True)
    for name in names:
        command, keep, what = SAMPLES[name]
        shown = command.replace("scripts/benchmark", os.path.join(ROOT, "scripts", "benchmark"))
        shown = shown.replace("docs/", os.path.join(ROOT, "docs") + "/")
        shown = shown.replace("tests/fixtures", os.path.join(ROOT, "tests", "fixtures"))
        shown = shown.replace("build/linux-i686-run", os.path.join(ROOT, "build", "linux-i686-run"))
        taken = machine()
        done = subprocess.run(shown, shell=True, cwd=work, capture_output=True, text=True)
        print(f"<!-- sample {name}: {what} -->")
        print(f"Taken {taken}:")
        print()
        print(f"    $ {command}")
        for line in trimmed(done.stdout + done.stderr, keep):
            print(f"    {line}" if line else "")
        print()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
