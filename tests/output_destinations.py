"""Where `strlen_sweep --output` and `scripts/plot --output` write, end to end:

    output_destinations.py SWEEP PLOT

One table of destinations, each tried with both programs in a scratch folder
of its own: a regular file or a new one is replaced whole through a temporary
beside it and keeps its permissions; a device or FIFO is written in place and
stays what it was; a symbolic link is followed and stays a link; a folder, or a
folder that cannot be written into, is refused before anything is done. No
temporary file is ever left behind. Cases that need root (device nodes, another
owner) or need its absence (a read-only folder) are skipped where they cannot
be tried. Exit code 0 when every case passes."""

import json
import os
import stat
import subprocess
import sys
import tempfile
import threading

SWEEP, PLOT = sys.argv[1], sys.argv[2]
AS_ROOT = os.geteuid() == 0
UMASK = 0o027  # not the common 022, so that a mode taken from it shows
SWEEP_FLAGS = ["--routines", "_strlen", "--lengths", "1", "--offsets", "0", "--repetitions", "1",
               "--time-limit", "0.1", "--format", "json"]
NOBODY = 65534


def sweep(folder, output):
    return subprocess.run([SWEEP, *SWEEP_FLAGS, "--output", output], cwd=folder,
                          capture_output=True, text=True, timeout=60)


def plot(folder, output):
    return subprocess.run([PLOT, SWEEP_JSON, "--output", output], cwd=folder,
                          capture_output=True, text=True, timeout=60)


def is_result(program, data):
    """Whether `data` is a complete output of the program."""
    if program is sweep:
        try:
            return "benchmarks" in json.loads(data)
        except ValueError:
            return False
    return data.startswith(b"\x89PNG\r\n\x1a\n") and data.endswith(b"IEND\xaeB`\x82")


def read(path):
    with open(path, "rb") as file:
        return file.read()


# Each case: (name, needs: None, "root" or "not root", set-up, check).
# set-up(folder, name) makes the destination and returns the path to pass;
# check(program, folder, path, result, state) returns what is wrong, or "".
# `state` carries what the set-up wants the check to see.

def new_file(folder, name, state):
    return name


def check_new_file(program, folder, path, result, state):
    mode = stat.S_IMODE(os.stat(os.path.join(folder, path)).st_mode)
    if result.returncode != 0:
        return f"exit code {result.returncode}: {result.stderr}"
    if mode != 0o666 & ~UMASK:
        return f"mode {mode:o}, expected {0o666 & ~UMASK:o}"
    return "" if is_result(program, read(os.path.join(folder, path))) else "not a whole result"


def private_file(folder, name, state):
    path = os.path.join(folder, name)
    with open(path, "wb") as file:
        file.write(b"earlier")
    os.chmod(path, 0o600)
    if AS_ROOT:
        os.chown(path, NOBODY, NOBODY)
    return name


def check_private_file(program, folder, path, result, state):
    status = os.lstat(os.path.join(folder, path))
    if result.returncode != 0:
        return f"exit code {result.returncode}: {result.stderr}"
    if not stat.S_ISREG(status.st_mode) or stat.S_IMODE(status.st_mode) != 0o600:
        return f"mode {status.st_mode:o}, expected a regular file of mode 600"
    if AS_ROOT and (status.st_uid, status.st_gid) != (NOBODY, NOBODY):
        return f"owner {status.st_uid}:{status.st_gid}, expected {NOBODY}:{NOBODY}"
    return "" if is_result(program, read(os.path.join(folder, path))) else "not a whole result"


def device(major, minor):
    def make(folder, name, state):
        os.mknod(os.path.join(folder, name), 0o666 | stat.S_IFCHR, os.makedev(major, minor))
        return name
    return make


def check_device(expected_exits, complaint):
    """expected_exits: the exit code of each program, by name."""
    def check(program, folder, path, result, state):
        status = os.lstat(os.path.join(folder, path))
        if not stat.S_ISCHR(status.st_mode):
            return f"no longer a character device: mode {status.st_mode:o}"
        expected_exit = expected_exits[program.__name__]
        if result.returncode != expected_exit:
            return f"exit code {result.returncode}, expected {expected_exit}: {result.stderr}"
        errors = [line for line in result.stderr.splitlines() if ": warning: " not in line]
        if complaint and (len(errors) != 1 or complaint not in errors[0]):
            return f"expected one line saying '{complaint}': {result.stderr!r}"
        return ""
    return check


def fifo_with_reader(folder, name, state):
    path = os.path.join(folder, name)
    os.mkfifo(path)

    def reader():
        with open(path, "rb") as fifo:
            state["read"] = fifo.read()
    state["reader"] = threading.Thread(target=reader, daemon=True)
    state["reader"].start()
    return name


def check_fifo(program, folder, path, result, state):
    state["reader"].join(timeout=30)
    if result.returncode != 0:
        return f"exit code {result.returncode}: {result.stderr}"
    if not stat.S_ISFIFO(os.lstat(os.path.join(folder, path)).st_mode):
        return "no longer a FIFO"
    return "" if is_result(program, state.get("read", b"")) else "the reader got no whole result"


def link_to_elsewhere(folder, name, state):
    os.mkdir(os.path.join(folder, "elsewhere"))
    with open(os.path.join(folder, "elsewhere", name), "wb") as file:
        file.write(b"earlier")
    link = "link" + os.path.splitext(name)[1]
    os.symlink(os.path.join("elsewhere", name), os.path.join(folder, link))
    state["target"] = os.path.join(folder, "elsewhere", name)
    return link


def dangling_link(folder, name, state):
    link = "link" + os.path.splitext(name)[1]
    os.symlink(name, os.path.join(folder, link))
    state["target"] = os.path.join(folder, name)
    return link


def check_link(program, folder, path, result, state):
    link = os.path.join(folder, path)
    if result.returncode != 0:
        return f"exit code {result.returncode}: {result.stderr}"
    if not os.path.islink(link):
        return "the link was replaced"
    if os.path.realpath(link) != os.path.realpath(state["target"]):
        return f"the link now points at {os.readlink(link)}"
    return "" if is_result(program, read(state["target"])) else "the target holds no whole result"


def read_only_folder(folder, name, state):
    os.mkdir(os.path.join(folder, "locked"))
    os.chmod(os.path.join(folder, "locked"), 0o555)
    return os.path.join("locked", name)


def folder_as_target(folder, name, state):
    os.mkdir(os.path.join(folder, name))
    return name


def check_refused(program, folder, path, result, state):
    if result.returncode != 2 or result.stderr.count("\n") != 1:
        return f"exit code {result.returncode}, expected 2 with one line: {result.stderr!r}"
    inside = os.path.join(folder, path) if os.path.isdir(os.path.join(folder, path)) \
        else os.path.dirname(os.path.join(folder, path))
    return f"left {os.listdir(inside)}" if os.listdir(inside) else ""


CASES = [
    ("a new file", None, new_file, check_new_file),
    ("an existing file of mode 600", None, private_file, check_private_file),
    ("a character device", "root", device(1, 3), check_device({"sweep": 0, "plot": 0}, "")),
    # The sweep's results that cannot be written have an exit code of their own.
    ("a device whose writes fail", "root", device(1, 7),
     check_device({"sweep": 3, "plot": 1}, "No space left")),
    ("a FIFO with a reader", None, fifo_with_reader, check_fifo),
    ("a symbolic link to a file elsewhere", None, link_to_elsewhere, check_link),
    ("a dangling symbolic link", None, dangling_link, check_link),
    ("a read-only folder", "not root", read_only_folder, check_refused),
    ("a folder", None, folder_as_target, check_refused),
]


def leftovers(folder):
    return [os.path.join(root, name) for root, _, names in os.walk(folder)
            for name in names if name.endswith(".partial")]


def main():
    global SWEEP_JSON
    os.umask(UMASK)
    failures = 0
    with tempfile.TemporaryDirectory(prefix="output_destinations.") as scratch:
        SWEEP_JSON = os.path.join(scratch, "sweep.json")
        made = sweep(scratch, SWEEP_JSON)
        if made.returncode != 0:
            print(f"the input sweep failed: {made.stderr}")
            return 1
        for program, extension in ((sweep, ".json"), (plot, ".png")):
            for number, (name, needs, set_up, check) in enumerate(CASES):
                what = f"{program.__name__} --output to {name}"
                if needs == "root" and not AS_ROOT or needs == "not root" and AS_ROOT:
                    print(f"skipped (needs {needs}): {what}")
                    continue
                folder = os.path.join(scratch, f"{program.__name__}{number}")
                os.mkdir(folder)
                state = {}
                path = set_up(folder, "results" + extension, state)
                result = program(folder, path)
                problem = check(program, folder, path, result, state)
                if not problem and leftovers(folder):
                    problem = f"left {leftovers(folder)}"
                print(f"{'FAILED' if problem else 'passed'}: {what}{': ' if problem else ''}"
                      f"{problem}")
                failures += bool(problem)
                os.chmod(folder, 0o755)
                for root, folders, _ in os.walk(folder):
                    for inner in folders:
                        os.chmod(os.path.join(root, inner), 0o755)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
