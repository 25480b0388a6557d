// Two sweeps compared cell by cell, as a table, CSV or JSON.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "sweep/judging/verdict.h"
#include "sweep/results/saved_sweep.h"
#include "sweep/telling/output_format.h"

struct ComparedCell {
  std::string name;  // the new sweep's name for it
  std::string routine;
  double old_floor;  // core cycles per call
  double new_floor;
  Change change;
};

// Two sweeps' cells paired by name (row 1's two names as one).
struct Comparison {
  std::vector<ComparedCell> cells;  // those both hold, in the new sweep's order, each judged
  std::size_t left_out = 0;         // the cells only one of the two holds
};

// The cells of `old_sweep` and `new_sweep` that both hold, each judged
// with `threshold`, and how many are left out.
Comparison CompareSweeps(const SweepFile& old_sweep, const SweepFile& new_sweep, double threshold);

// How many cells every one of several sweeps holds, and how many some of
// them hold but not all, which are left out.
struct SharedCells {
  std::size_t shared = 0;
  std::size_t left_out = 0;
};
SharedCells CellsShared(std::span<const SweepFile> sweeps);

// How well three or more sweeps repeat: per routine and in all, over the
// cells they all hold, the share whose floors (core cycles) lie within 1 %
// and within 3 % of each other across every sweep; then the verdicts
// between each sweep and the next, each pair over the cells the two of
// them hold; and how many cells were left out, in `format`.
std::string FormatRepeatability(OutputFormat format, std::span<const SweepFile> sweeps,
                                double threshold);

// The comparison in `format`: how many cells were left out (the table's
// heading, the JSON's context; CSV has no room for it); per cell the floors
// in core cycles, the ratio new / old, the verdict and why it is unsure;
// then per routine the geometric mean of its ratios and how many cells are
// faster, slower, same and unsure.
std::string FormatComparison(OutputFormat format, const SweepFile& old_sweep,
                             const SweepFile& new_sweep, double threshold,
                             const Comparison& comparison, bool details = false);
