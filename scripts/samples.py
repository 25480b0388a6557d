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

# The one line a sweep writes on standard error when the host was too busy
# for its figures to repeat: every sweep's sample keeps it.
WARNING = r"^strlen_sweep: warning"

# name: (command, lines to keep, what the sample shows)
SAMPLES = {
    "first": (
        "scripts/benchmark sweep --routines strlen,_strlen,StrSizeA,StringLength_Mmx_Min "
        "--lengths 8,64,1024 --offsets 0",
        [r"^strlen_sweep on ", WARNING, r"^routine +length", r"^[A-Za-z_0-9]+ +[0-9]+ +0 ",
         r"^[a-z?!~] ",
         r"^the fastest", r"^measured, against", r"^texts ", r"^(0-16|17-64|65-256|257-1024|1025-) ",
         r"^about the same", r"^\*: "],
        "a small grid: four routines on texts of 8, 64 and 1,024 bytes",
    ),
    "grid": (
        "scripts/benchmark sweep",
        [WARNING, r"^texts +fastest", r"^(0-16|17-64|65-256|257-1024|1025-) "],
        "the default grid's summary: the fastest routine per band of lengths, aligned and not",
    ),
    "texts": (
        "find /usr/include -name '*.h' | scripts/benchmark sweep --texts - "
        "--routines strlen,_strlen,StrSizeA,StringLength_Mmx_Min --dependence independent",
        [WARNING, r"^(strlen|_strlen|StringLength_Mmx_Min|StrSizeA) +[0-9]",
         r"^texts:stdin 16K independent +_"],
        "a workload of your own texts: the paths of /usr/include's headers, one a line",
    ),
    "paired": (
        "STRLEN_EXTRA_ROUTINES=tests/fixtures/twin_routines scripts/benchmark sweep "
        "--routines TwinBlocksA,TwinBlocksPlus --lengths 16,64,256,1024 --offsets 0 "
        "--baseline TwinBlocksA",
        [WARNING, r"^routine +length", r"^TwinBlocksPlus +[0-9]+ +0 "],
        "two versions of a routine in one sweep, the old as the baseline: "
        "TwinBlocksPlus does one block step more a call than TwinBlocksA",
    ),
    "compare": (
        "for b in old new; do scripts/benchmark sweep --routines _strlen --lengths 16,1024 "
        "--offsets 0 --format json --output $b.json; done; "
        "build/linux-i686-run/strlen_sweep compare old.json new.json",
        [WARNING, r"^cell ", r"^[A-Za-z_]+/len", r"^unsure \("],
        "compare of two sweeps, each into a file, of one build: what no change looks like",
    ),
    "repeat": (
        "for run in a b c; do scripts/benchmark sweep --format json --output $run.json; done; "
        "build/linux-i686-run/strlen_sweep compare a.json b.json c.json",
        [WARNING, r"^routine ", r"^all ", r"^verdicts between", r"\.json -> "],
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


def wrapped(command, width=92):
    """The command as lines of at most `width` characters, each but the
    last ending in a backslash, broken at spaces outside quotes."""
    words, word, quote = [], "", None
    for char in command:
        if quote:
            quote = None if char == quote else quote
        elif char in "'\"":
            quote = char
        elif char == " ":
            words.append(word)
            word = ""
            continue
        word += char
    words.append(word)
    lines, line = [], ""
    for word in words:
        if line and len(line) + 1 + len(word) + 2 > width:
            lines.append(line + " \\")
            line = "  " + word
        else:
            line = f"{line} {word}" if line else word
    return lines + [line]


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
        warned = re.search(WARNING, done.stderr, re.MULTILINE) is not None
        quiet = "" if "sweep" not in command else \
            ("; the sweep's warning shown" if warned else "; no warning on standard error")
        print(f"<!-- sample {name}: {what} -->")
        print(f"Taken {taken}{quiet}:")
        print()
        for number, line in enumerate(wrapped(command)):
            print(f"    {'$' if number == 0 else ' '} {line}")
        for line in trimmed(done.stdout + done.stderr, keep):
            print(f"    {line}" if line else "")
        print()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
