// Two sweeps compared cell by cell, as a table, CSV or JSON.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "sweep/judging/verdict.h"
#include "sweep/telling/formats.h"
#include "sweep/telling/sweep_file.h"

struct ComparedCell {
  std::string name;  // the new sweep's name for it
  std::string routine;
  double old_floor;  // core cycles per call
  double new_floor;
  Change change;
};

// The cells of `old_sweep` and `new_sweep` that both hold, paired by name
// (row 1's two names as one), in the new sweep's order, each judged with
// `threshold`.
std::vector<ComparedCell> CompareSweeps(const SweepFile& old_sweep, const SweepFile& new_sweep,
                                        double threshold);

// How well three or more sweeps repeat, over the cells they all hold: per
// routine and in all, the share of cells whose floors (core cycles) lie
// within 1 % and within 3 % of each other across every sweep, and the
// verdicts between each sweep and the next, in `format`.
std::string FormatRepeatability(OutputFormat format, std::span<const SweepFile> sweeps,
                                double threshold);

// The comparison in `format`: per cell the floors in core cycles, the ratio
// new / old, the verdict and why it is unsure; then per routine the
// geometric mean of its ratios and how many cells are faster, slower, same
// and unsure.
std::string FormatComparison(OutputFormat format, const SweepFile& old_sweep,
                             const SweepFile& new_sweep, double threshold,
                             std::span<const ComparedCell> cells);
