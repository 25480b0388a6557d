// A sweep's results as CSV, or JSON in Google Benchmark's layout, for
// programs to read; or in whichever format was asked for, the readable
// table among them.
#pragma once

#include <span>
#include <string>

#include "sweep/results/cell_result.h"
#include "sweep/results/sweep_context.h"
#include "sweep/telling/output_format.h"

std::string FormatCsv(const SweepContext& context, std::span<const CellResult> cells);

// Google Benchmark's JSON: a "context" with the machine and the
// calibration, then "benchmarks" with, for each cell, its "aggregate"
// entries min, q1, median, q3 and max over the repetitions that count,
// each preceded, when `all_repetitions`, by one "iteration" entry per such
// repetition. Times are nanoseconds per call (real and CPU time alike: the
// counter measures both); "ticks" and "core_cycles" give the same figure
// in those units.
std::string FormatJson(const SweepContext& context, std::span<const CellResult> cells,
                       bool all_repetitions = false);

std::string FormatResults(OutputFormat format, const SweepContext& context,
                          std::span<const CellResult> cells, bool all_repetitions);
