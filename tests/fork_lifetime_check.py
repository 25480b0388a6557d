"""No fork outlives the sweep that started it, however the sweep ends.

    fork_lifetime_check.py WORK_DIR SWEEP [EMULATOR...]

Starts a long sweep (SWEEP, under EMULATOR when given) in WORK_DIR with its
results to a file there, waits until one of its forks measures, and ends
the sweep with SIGKILL, then another with SIGTERM and one with SIGHUP (a
closed terminal). Its forks must end soon after (within ENDS_WITHIN
seconds, however long the machine takes to run their end: a fork left
behind would measure on for its share of the sweep, far longer), and no
partial results file may be left beside the results: a sweep killed
outright cannot remove one, so none may be there while it measures.
"""

import os
import signal
import subprocess
import sys
import time

# How long a fork may take to appear (Wine starts slowly the first time),
# and to end after its sweep did: looked for every tenth of a second until
# then, since how soon a fork that was signalled gets to end is the
# machine's to say. The sweep's time limit gives a fork left behind a share
# of 50 s, far beyond that.
APPEARS_WITHIN = 60
ENDS_WITHIN = 10
TIME_LIMIT = 300


def processes_naming(marker):
    """The ids of the live processes whose command line holds `marker` and
    names a fork."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                words = cmdline.read()
            with open(f"/proc/{entry}/stat", "rb") as stat:
                state = stat.read().rsplit(b")", 1)[1].split()[0]
        except OSError:
            continue
        if marker.encode() in words and b"--fork" in words and state not in (b"Z", b"X"):
            found.append(int(entry))
    return found


def check(work_dir, command, how):
    marker = f"lifetime-{how.name}-{os.getpid()}.json"
    sweep = subprocess.Popen(
        command + ["--routines", "_strlen", "--lengths", "1-64", "--time-limit", str(TIME_LIMIT),
                   "--output", marker],
        cwd=work_dir, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    problems = []
    try:
        deadline = time.monotonic() + APPEARS_WITHIN
        forks = []
        while not forks and time.monotonic() < deadline and sweep.poll() is None:
            time.sleep(0.1)
            forks = processes_naming(marker)
        if not forks:
            return [f"{how.name}: no fork of the sweep appeared (exit code {sweep.poll()})"]
        sweep.send_signal(how)
        sweep.wait(timeout=10)
        deadline = time.monotonic() + ENDS_WITHIN
        alive = processes_naming(marker)
        while alive and time.monotonic() < deadline:
            time.sleep(0.1)
            alive = processes_naming(marker)
        if alive:
            problems.append(f"{how.name}: forks {alive} still alive {ENDS_WITHIN} s after the sweep")
        left = [name for name in os.listdir(work_dir) if name.startswith(marker)]
        if left:
            problems.append(f"{how.name}: left {left}")
    finally:
        if sweep.poll() is None:
            sweep.kill()
            sweep.wait()
        for pid in processes_naming(marker):
            os.kill(pid, signal.SIGKILL)
    return problems


def main(argv):
    work_dir = argv[1]
    command = argv[3:] + [os.path.abspath(argv[2])]
    os.makedirs(work_dir, exist_ok=True)
    problems = []
    for how in (signal.SIGKILL, signal.SIGTERM, signal.SIGHUP):
        problems += check(work_dir, command, how)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
