// One sweep from its options to its results: the grid or the workloads,
// checked, measured (in this process, or in several forks of it), judged
// and told.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sweep/command_line.h"
#include "sweep/judging/verdict.h"
#include "sweep/measured/routine_table.h"

// Runs the sweep `options` ask for over `routines` and returns its results
// in the format asked for; says on standard error, in one line, when the
// figures may not repeat, and shows a progress line there while it is a
// terminal. With several forks, runs the program again for each with
// `arguments` (the command line after the program's name) and judges
// their reports together; as a fork, measures and returns its report.
// Every routine's result on every text is checked before anything is
// timed. Throws UsageError when no cell is left to measure,
// std::runtime_error naming the routine and the text when a routine gives
// a wrong length, ForkFailed when a fork failed.
struct SweepOutput {
  std::string results;  // as asked for; a fork's report, in a fork
  // With a baseline: every other routine's changes against it, added up.
  std::optional<ChangeTally> against_baseline;
};
SweepOutput RunSweep(const SweepOptions& options, std::span<const SweepRoutine> routines,
                     const char* executable, const std::vector<std::string>& arguments);
