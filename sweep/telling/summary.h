// What a sweep's cells say together: each routine's fixed cost and
// throughput, the fastest routine for each band of lengths and kind of
// start (or for each workload), and with a baseline each routine's changes
// against it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sweep/judging/verdict.h"
#include "sweep/results/cell_result.h"
#include "sweep/results/sweep_context.h"

struct RoutineCosts {
  std::string routine;
  // At offset 0 (at any offset when it measured none there):
  std::size_t shortest;    // the shortest length it measured
  double fixed_cost;       // its floor there, core cycles per call
  std::size_t longest;     // the longest length it measured
  double bytes_per_cycle;  // that length over its floor there
};

// The fastest routine where several measured the same texts: over the
// lengths of a band (or one workload) that every routine there measured,
// by the geometric mean of its floors in core cycles.
struct Fastest {
  // "0-16 aligned", "spec2017 16K independent"; "spec2017 16K independent
  // aligned" for the routines that take aligned texts only, measured on
  // the mix's lengths at offset 0, ranked apart from the others.
  std::string where;
  std::string routine;
  double cycles;     // its geometric mean
  double margin;     // the next routine's over it (1 when alone)
  std::string next;  // that routine, or ""
  // How far placement moved the two over these texts (the geometric mean
  // of each cell's highest placement floor over its lowest, less 1): the
  // larger of the two, where either has placements; and whether that
  // covers the margin (PlacementCoversMargin): then the fastest is not
  // clearly faster, whichever lay where.
  std::optional<double> placement_spread{};
  bool within_placement = false;
  // Whether the margin lies within how far the two routines' floors may
  // move (MarginWithinReach).
  bool within_reach = false;
  // Whether the sweep cannot call the fastest the faster: its margin lies
  // within one level (MarginWithinLevel), within reach or within placement.
  bool about_the_same = false;
};

struct BaselineCounts {
  std::string routine;
  ChangeTally changes;  // of its cells against the baseline's
};

struct SweepSummary {
  std::vector<RoutineCosts> routines;  // grids only
  std::vector<Fastest> fastest;
  std::vector<BaselineCounts> baseline;  // with a baseline only
};

// The lengths' bands: 0-16, 17-64, 65-256, 257-1024 and beyond.
SweepSummary SummarizeSweep(const SweepContext& context, std::span<const CellResult> cells);

// The summary as lines of text to follow a table.
std::string SummaryTable(const SweepSummary& summary);
