// What the pass engine measures: a cell's two framed runs for a number of
// calls, whatever the cell is (a grid's text, a workload's walk).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/platform.h"
#include "sweep/measuring/walk_timer.h"

// How a cell is measured: its two framed runs for a number of calls, with
// what it measures laid out as it needs (a grid cell's text; a workload's
// sequence), the step its calls come in (1; a workload's round of all its
// texts, so that every measurement visits every text alike), and the
// convention its routine is called in, whose call probe bounds what a
// call can cost; and its timed run alone, as one side of a pair makes it
// (where it is not given, the timed run of `run`).
struct CellRunner {
  std::function<RunTicks(uint32_t calls)> run;
  uint32_t calls_step = 1;
  CallConvention convention = CallConvention::Stdcall;
  std::function<RunTicks(uint32_t calls)> run_timed{};

  // The ticks of the timed run alone of `calls` calls.
  int64_t TimedTicks(uint32_t calls) const { return (run_timed ? run_timed : run)(calls).timed; }
};
