// What the pass engine measures: a cell's two framed runs for a number of
// calls, whatever the cell is (a grid's text, a workload's walk).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "sweep/measuring/walk_timer.h"

// How a cell is measured: its two framed runs for a number of calls, with
// what it measures laid out as it needs (a grid cell's text; a workload's
// sequence), the step its calls come in (1; a workload's round of all its
// texts, so that every measurement visits every text alike), and the
// convention its routine is called in, whose call probe bounds what a
// call can cost; and its runs one at a time, as a side of a pair makes
// them (where that is not given, the run asked for out of `run`).
struct CellRunner {
  std::function<RunTicks(uint32_t calls)> run;
  uint32_t calls_step = 1;
  CallConvention convention = CallConvention::Stdcall;
  std::function<RunTicks(uint32_t calls, Runs runs)> run_part{};
  // The same runs of the cell with its routine at each of its placements
  // (none for the system's function), and which of them `run` and
  // `run_part` make: a pair's sides move over the placements from visit
  // to visit (PlacementsOfVisit).
  std::vector<std::function<RunTicks(uint32_t calls, Runs runs)>> placed_parts{};
  // None where `run` calls the routine at an address of none of them (its
  // own, as the system's function always is).
  std::optional<std::size_t> placement{};

  // The runs `runs` of `calls` calls as `run` and `run_part` make them; a
  // runner without `run_part` makes both runs whatever is asked.
  RunTicks OwnRuns(uint32_t calls, Runs runs) const {
    return run_part ? run_part(calls, runs) : run(calls);
  }

  // The ticks of the timed run alone of `calls` calls, and of the
  // reference run alone.
  int64_t TimedTicks(uint32_t calls) const { return OwnRuns(calls, Runs::TimedOnly).timed; }
  int64_t ReferenceTicks(uint32_t calls) const {
    return OwnRuns(calls, Runs::ReferenceOnly).reference;
  }

  // The runs `runs` with the routine at placement `index` of placed_parts
  // (where it has none, at its own address). `index` lies among
  // placed_parts where there are any (PlacementsOfVisit keeps it there).
  RunTicks RunsAt(std::size_t index, uint32_t calls, Runs runs) const {
    if (index < placed_parts.size()) return placed_parts[index](calls, runs);
    return OwnRuns(calls, runs);
  }

  // The two framed runs out of the runs one at a time.
  static std::function<RunTicks(uint32_t calls)> BothRuns(
      std::function<RunTicks(uint32_t calls, Runs runs)> part) {
    return
        [part = std::move(part)](uint32_t calls) { return part(calls, Runs::ReferenceAndTimed); };
  }
};
