// A sweep's results as a readable table, CSV, or JSON in Google
// Benchmark's layout.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/results/cell_result.h"
#include "sweep/results/sweep_context.h"

enum class OutputFormat { Table, Csv, Json };

// The names a --format flag takes, for its check. An array of views, not a
// vector of strings: a header's variable that needs constructing is built
// in every file that includes it, and the Windows linker finds their
// copies unlike.
inline constexpr std::array<std::string_view, 3> kOutputFormatNames = {"table", "csv", "json"};

// The format a --format flag names: one of kOutputFormatNames (the caller
// has checked it is one of them).
OutputFormat OutputFormatNamed(std::string_view name);

std::string FormatTable(const SweepContext& context, std::span<const CellResult> cells);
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
