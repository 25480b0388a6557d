// A sweep's results as a readable table, CSV or JSON in Google Benchmark's
// layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/calibration.h"
#include "sweep/command_line.h"
#include "sweep/grid.h"
#include "sweep/measurement.h"
#include "sweep/statistics.h"
#include "sweep/workload.h"

// The machine and the conditions a sweep ran under.
struct SweepContext {
  std::string date;  // local time, ISO 8601 with the offset from UTC
  std::string host_name;
  std::string executable;
  std::string system;     // "Linux", "Windows"
  std::string processor;  // the brand string
  unsigned processors;    // logical processors
  int pinned_processor;   // -1 when the thread could not be pinned
  bool priority_raised;
  int repetitions;  // the fewest per cell
  double time_limit_seconds;
  int passes;
  double seconds;  // the sweep's time, to its last measurement
  Calibration calibration;
  // Of all cells and measurements: how many cells' floors are unconfirmed,
  // and the share of measurements more than kNoisyExcess above their
  // cell's floor (SummarizeNoise).
  std::size_t cells;
  std::size_t unconfirmed_cells;
  double noisy_measurements;
};

// What names a workload's cell besides its routine.
struct WorkloadKey {
  std::string mix;
  std::size_t footprint;
  Dependence dependence;
  bool aligned_starts;  // the routine takes 16-byte-aligned texts only: all at offset 0
  double mean_length;   // of the texts measured
};

// One cell's figures, per call in ticks, and their summary.
struct CellResult {
  std::string_view routine;
  std::size_t length;  // a grid's cell...
  std::size_t offset;
  std::optional<WorkloadKey> workload;  // ...or a workload's
  uint32_t calls;                       // per measurement
  std::vector<double> ticks;            // one per repetition, in order
  Summary summary;                      // of the repetitions that count: its minimum is the floor
  bool confirmed;
  std::vector<double> levels;  // ascending, the first the floor
  std::size_t noisy;           // repetitions more than kNoisyExcess above the floor
};

// The result of a grid's cell of `routine` from its measured figures.
CellResult CellResultOf(std::string_view routine, const Cell& cell, const CellFigures& figures);

// The result of a workload's cell of `routine` from its measured figures.
CellResult WorkloadCellResultOf(std::string_view routine, WorkloadKey key,
                                const CellFigures& figures);

// Fills the context's cell count, unconfirmed cells and noisy share.
void SummarizeNoise(std::span<const CellResult> cells, SweepContext& context);

// "QorbStrLen1A/len:191/offset:1", or for a workload
// "QorbStrLen1A/mix:spec2017/footprint:16384/chained": the name a cell goes
// by in JSON.
std::string CellName(const CellResult& cell);

std::string FormatTable(const SweepContext& context, std::span<const CellResult> cells);
std::string FormatCsv(const SweepContext& context, std::span<const CellResult> cells);

// Google Benchmark's JSON: a "context" with the machine and the
// calibration, then "benchmarks" with, for each cell, one "iteration" entry
// per repetition and then its "aggregate" entries min, q1, median, q3 and
// max. Times are nanoseconds per call (real and CPU time alike: the
// counter measures both); "ticks" and "core_cycles" give the same figure
// in those units.
std::string FormatJson(const SweepContext& context, std::span<const CellResult> cells);

std::string FormatResults(OutputFormat format, const SweepContext& context,
                          std::span<const CellResult> cells);
