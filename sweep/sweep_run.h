// One sweep from its options to its results: the grid or the workloads,
// checked, measured, judged and told.
#pragma once

#include <span>
#include <string>

#include "sweep/command_line.h"
#include "sweep/measured/routine_table.h"

// Runs the sweep `options` ask for over `routines` and returns its results
// in the format asked for; says on standard error, in one line, when the
// figures may not repeat, and shows a progress line there while it is a
// terminal. Every routine's result on every text is checked before
// anything is timed. Throws UsageError when no cell is left to measure,
// std::runtime_error naming the routine and the text when a routine gives
// a wrong length.
std::string RunSweep(const SweepOptions& options, std::span<const SweepRoutine> routines,
                     const char* executable);
