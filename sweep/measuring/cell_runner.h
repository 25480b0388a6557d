// What the pass engine measures: a cell's two framed runs for a number of
// calls, whatever the cell is (a grid's text, a workload's walk).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
  std::size_t placement = 0;

  // The ticks of the timed run alone of `calls` calls, and of the
  // reference run alone.
  int64_t TimedTicks(uint32_t calls) const {
    return run_part ? run_part(calls, Runs::TimedOnly).timed : run(calls).timed;
  }
  int64_t ReferenceTicks(uint32_t calls) const {
    return run_part ? run_part(calls, Runs::ReferenceOnly).reference : run(calls).reference;
  }

  // This runner with its routine at placement `index` of placed_parts
  // (itself where it has none).
  CellRunner AtPlacement(std::size_t index) const {
    CellRunner placed = *this;
    if (index < placed_parts.size()) {
      placed.run_part = placed_parts[index];
      placed.run = BothRuns(placed_parts[index]);
      placed.placement = index;
    }
    return placed;
  }

  // The two framed runs out of the runs one at a time.
  static std::function<RunTicks(uint32_t calls)> BothRuns(
      std::function<RunTicks(uint32_t calls, Runs runs)> part) {
    return
        [part = std::move(part)](uint32_t calls) { return part(calls, Runs::ReferenceAndTimed); };
  }
};
