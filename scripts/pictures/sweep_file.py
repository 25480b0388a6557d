"""Reading a strlen_sweep JSON file, checked whole before anything is drawn.

A file is a grid's sweep, a workload run, a grid's sweep against a baseline
(drawn as ratios) or a comparison (strlen_sweep compare --format json, drawn
as ratios). read_input gives a Grid, a Workloads or a Ratios; anything that
is not one of them complete, or holds a member the picture uses of the wrong
type, raises SweepError with one line naming the first fault. Members that a
file from before forks lacks (the forks' floors, their median, the states)
and the ratios' intervals are checked where present."""

import json
import math
import re
from typing import NamedTuple, Optional

# A sweep's cell names: "QorbStrLen1A/len:191/offset:1", or for a workload
# "QorbStrLen1A/mix:spec2017/footprint:16384/chained".
CELL_NAME = re.compile(r"^(?P<routine>[^/]+)/len:(?P<length>\d+)/offset:(?P<offset>\d+)$")
WORKLOAD_NAME = re.compile(r"^(?P<routine>[^/]+)/mix:(?P<mix>.+)/footprint:(?P<footprint>\d+)"
                           r"/(?P<dependence>independent|chained)$")
# The verdicts of a comparison; a sweep against a baseline also marks the
# baseline's own cells "baseline".
VERDICTS = ("faster", "slower", "same", "unsure")
# The aggregates a picture draws: the floor and the quartiles.
DRAWN_AGGREGATES = ("min", "q1", "q3")
# Context members that only the legend shows: each may be missing.
CONTEXT_TEXTS = ("host_name", "system", "processor", "date")
KIND_NAMES = {"grid": "grid", "workloads": "workload"}


class SweepError(Exception):
    """A file that is not a sweep's or a comparison's complete JSON."""


class Cell(NamedTuple):
    """A cell's figures in ticks per call: its floor and quartiles; whether
    the sweep confirmed the floor (true where the file does not say); its
    states, the costs its forks' floors gathered at, as (ticks, forks), empty
    for a file from before forks; a workload's texts' mean length and
    whether they all start on 16 bytes (None where the file does not say)."""
    min: float
    q1: float
    q3: float
    confirmed: bool = True
    states: tuple = ()
    mean_length: Optional[float] = None
    aligned_starts: Optional[bool] = None


class Grid(NamedTuple):
    """A grid's sweep: its context and {(routine, offset): {length: Cell}}."""
    context: dict
    cells: dict


class Workloads(NamedTuple):
    """A workload run: its context and
    {(routine, mix, footprint): {dependence: Cell}}."""
    context: dict
    cells: dict


class Ratio(NamedTuple):
    """A cell's ratio of the floors, None where it has none (a floor of no
    cost), whether its verdict is unsure, and the interval around it where
    the file gives one (low, high), else None."""
    value: Optional[float]
    unsure: bool
    interval: Optional[tuple] = None


class Ratios(NamedTuple):
    """Ratios of a comparison or of a sweep against its baseline: what they
    compare ("new.json against old.json") and
    {(routine, offset): {length: Ratio}}."""
    title: str
    ratios: dict


def is_number(value):
    """A finite JSON number. Python counts true and false as numbers and its
    JSON reader takes NaN and Infinity: none of them is one here."""
    return isinstance(value, (int, float)) and not isinstance(value, bool) \
        and math.isfinite(value)


def is_text(value):
    return isinstance(value, str)


def is_object(value):
    return isinstance(value, dict)


def is_list(value):
    return isinstance(value, list)


def is_whole(value, least=0):
    """A whole JSON number of at least `least` (true and false are none)."""
    return isinstance(value, int) and not isinstance(value, bool) and value >= least


def is_number_list(value):
    return is_list(value) and all(is_number(item) for item in value)


def is_ratio(value):
    """A ratio of two floors, or null for a cell that has none."""
    return value is None or is_number(value)


def shown(value):
    """A value of the file as one short line, for a message."""
    text = json.dumps(value)
    return text if len(text) <= 40 else text[:37] + "..."


class Checker:
    """Reads the members of a document of one kind ("a sweep", "a comparison"),
    each of the type it must have, and fails with one line naming the first
    that is missing or not of it."""

    def __init__(self, path, kind):
        self.path, self.kind = path, kind

    def fail(self, what):
        raise SweepError(f"{self.path} is not {self.kind}'s JSON: {what}")

    def member(self, holder, where, name, test, description, required=True):
        """holder[name], where `where` names the holder ("" for the whole
        document), checked by `test`; None when it may be missing and is."""
        if name not in holder:
            if required:
                self.fail(f"{where or 'the file'} has no {name}")
            return None
        value = holder[name]
        if not test(value):
            self.fail(f"{where + '.' if where else ''}{name} is {shown(value)}, not {description}")
        return value

    def entry(self, entries, index, where):
        if not is_object(entries[index]):
            self.fail(f"{where} is {shown(entries[index])}, not an object")
        return entries[index]

    def cell(self, where, name):
        """The kind of the cell `name` names ("grid" or "workloads"), its key and
        its point: (routine, offset) and the length, or (routine, mix,
        footprint) and the dependence."""
        grid, workload = CELL_NAME.match(name), WORKLOAD_NAME.match(name)
        if grid:
            return "grid", (grid["routine"], int(grid["offset"])), int(grid["length"])
        if workload:
            return ("workloads", (workload["routine"], workload["mix"], int(workload["footprint"])),
                    workload["dependence"])
        self.fail(f"{where} names {shown(name)}, no grid or workload cell")

    def ratio(self, entry, where, unsure):
        """The cell's Ratio. Its interval, where the entry gives one, is both
        ratio_low and ratio_high, numbers that hold the ratio between them, or
        both null where the ratio is."""
        value = self.member(entry, where, "ratio", is_ratio, "a finite number or null")
        given = [name for name in ("ratio_low", "ratio_high") if name in entry]
        if not given:
            return Ratio(value, unsure)
        if len(given) == 1:
            missing = "ratio_high" if given == ["ratio_low"] else "ratio_low"
            self.fail(f"{where} has {given[0]} but no {missing}")
        low, high = (self.member(entry, where, name, is_ratio, "a finite number or null")
                     for name in given)
        if value is None:
            if low is not None or high is not None:
                self.fail(f"{where} has no ratio but the interval {shown([low, high])}")
            return Ratio(value, unsure)
        if low is None or high is None:
            self.fail(f"{where} has the ratio {shown(value)} but the interval "
                      f"{shown([low, high])}")
        if not low <= value <= high:
            self.fail(f"{where}.ratio {shown(value)} lies outside its interval "
                      f"{shown([low, high])}")
        return Ratio(value, unsure, (low, high))


def read_document(path):
    """The JSON object in the file at `path`."""
    try:
        with open(path, "rb") as file:
            text = file.read()
    except OSError as error:
        raise SweepError(f"cannot read {path}: {error.strerror}") from None
    if not text.strip():
        raise SweepError(f"{path} is empty")
    try:
        document = json.loads(text)
    except (ValueError, UnicodeDecodeError) as error:
        raise SweepError(f"{path} is not complete JSON ({error})") from None
    except RecursionError:
        raise SweepError(f"{path} is JSON nested too deep to read") from None
    if not isinstance(document, dict):
        raise SweepError(f"{path} is not a sweep's JSON: it is {shown(document)}, not an object")
    return document


def read_input(path):
    """The picture the file at `path` asks for, read and checked whole: a
    Ratios for a comparison or a grid against a baseline, else a Grid or a
    Workloads."""
    document = read_document(path)
    if "cells" in document:
        return read_comparison(path, document)
    if "benchmarks" in document:
        return read_sweep(path, document)
    raise SweepError(f"{path} is not a sweep's JSON: it holds neither benchmarks nor cells")


def read_context(check, document):
    """A sweep's context: the clock's two rates, and what the legend shows."""
    context = check.member(document, "", "context", is_object, "an object")
    for field in ("ticks_per_core_cycle", "ticks_per_ns"):
        check.member(context, "context", field, lambda value: is_number(value) and value > 0,
                     "a number above 0")
    for field in CONTEXT_TEXTS:
        check.member(context, "context", field, is_text, "a text", required=False)
    check.member(context, "context", "repetitions", is_whole, "a whole number", required=False)
    check.member(context, "context", "forks", lambda value: is_whole(value, 1),
                 "a whole number above 0", required=False)
    return context


def read_states(check, entry, where):
    """A cell's states, the costs its forks' floors gather at: a tuple of
    (ticks, forks), as the sweep lists them, empty for a file of a sweep
    from before forks. Its forks' own floors and their median are checked
    beside it."""
    check.member(entry, where, "fork_floors", is_number_list, "a list of finite numbers",
                 required=False)
    check.member(entry, where, "fork_median", is_number, "a finite number", required=False)
    states = check.member(entry, where, "states", is_list, "a list", required=False)
    read = []
    for index in range(len(states or ())):
        at = f"{where}.states[{index}]"
        state = check.entry(states, index, at)
        ticks = check.member(state, at, "ticks", is_number, "a finite number")
        check.member(state, at, "core_cycles", is_number, "a finite number")
        forks = check.member(state, at, "forks", lambda value: is_whole(value, 1),
                             "a whole number above 0")
        read.append((ticks, forks))
    return tuple(read)


def read_sweep(path, document):
    """A sweep's picture: for a grid against a baseline its Ratios, else a
    Grid or a Workloads."""
    check = Checker(path, "a sweep")
    context = read_context(check, document)
    entries = check.member(document, "", "benchmarks", is_list, "a list")
    kind = None
    # Each cell's members as read: {(key, point): {aggregate or member: value}}.
    read, names = {}, {}
    baselines, ratios = set(), {}
    for index in range(len(entries)):
        where = f"benchmarks[{index}]"
        entry = check.entry(entries, index, where)
        name = check.member(entry, where, "run_name", is_text, "a text")
        run_type = check.member(entry, where, "run_type",
                                lambda value: value in ("aggregate", "iteration"),
                                "aggregate or iteration")
        cell_kind, key, point = check.cell(f"{where}.run_name", name)
        if kind is None:
            kind = cell_kind
        elif cell_kind != kind:
            check.fail(f"{where} names a {KIND_NAMES[cell_kind]} cell among "
                       f"{KIND_NAMES[kind]} cells")
        if run_type != "aggregate":
            continue
        aggregate = check.member(entry, where, "aggregate_name", is_text, "a text")
        if aggregate not in DRAWN_AGGREGATES:
            continue
        figures = read.setdefault((key, point), {})
        names[(key, point)] = name
        if aggregate in figures:
            check.fail(f"{where} is the second {aggregate} of {shown(name)}")
        figures[aggregate] = check.member(entry, where, "ticks", is_number, "a finite number")
        if kind == "workloads":
            figures["mean_length"] = check.member(
                entry, where, "mean_length", lambda value: is_number(value) and value >= 0,
                "a number of 0 or more")
            aligned = check.member(entry, where, "aligned_starts",
                                   lambda value: isinstance(value, bool), "true or false",
                                   required=False)
            if aligned is not None:
                figures["aligned_starts"] = aligned
        if aggregate != "min":
            continue
        figures["confirmed"] = check.member(entry, where, "confirmed",
                                            lambda value: isinstance(value, bool),
                                            "true or false", required=False) is not False
        figures["states"] = read_states(check, entry, where)
        verdict = check.member(entry, where, "verdict",
                               lambda value: value in VERDICTS or value == "baseline",
                               "a verdict", required=False)
        if verdict == "baseline":
            baselines.add(key[0])
        elif verdict is not None:
            ratio = check.ratio(entry, where, verdict == "unsure")
            if kind == "grid":
                ratios.setdefault(key, {})[point] = ratio
    cells = {}
    for (key, point), figures in read.items():
        for aggregate in DRAWN_AGGREGATES:
            if aggregate not in figures:
                check.fail(f"{shown(names[(key, point)])} has no {aggregate}")
        cells.setdefault(key, {})[point] = Cell(**figures)
    if not cells:
        check.fail("it holds no cell's minimum and quartiles")
    if len(baselines) > 1:
        listed = ", ".join(shown(routine) for routine in sorted(baselines))
        check.fail(f"it has {len(baselines)} baselines ({listed})")
    if baselines and kind == "grid":
        return Ratios(f"each routine against {baselines.pop()}, in one sweep", ratios)
    return (Grid if kind == "grid" else Workloads)(context, cells)


def read_comparison(path, document):
    """A comparison's Ratios (strlen_sweep compare --format json), of its grid
    cells."""
    check = Checker(path, "a comparison")
    context = check.member(document, "", "context", is_object, "an object")
    old, new = (check.member(context, "context", field, is_text, "a text", required=False)
                or field for field in ("old", "new"))
    entries = check.member(document, "", "cells", is_list, "a list")
    ratios, names = {}, set()
    for index in range(len(entries)):
        where = f"cells[{index}]"
        entry = check.entry(entries, index, where)
        name = check.member(entry, where, "name", is_text, "a text")
        kind, key, point = check.cell(f"{where}.name", name)
        if name in names:
            check.fail(f"{where} names {shown(name)} a second time")
        names.add(name)
        verdict = check.member(entry, where, "verdict", lambda value: value in VERDICTS,
                               "a verdict")
        ratio = check.ratio(entry, where, verdict == "unsure")
        if kind == "grid":
            ratios.setdefault(key, {})[point] = ratio
    if not ratios:
        check.fail("it holds no grid cell")
    return Ratios(f"{new} against {old}", ratios)
