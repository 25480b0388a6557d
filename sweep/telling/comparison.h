// Two sweeps compared cell by cell, as a table, CSV or JSON.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "sweep/judging/verdict.h"
#include "sweep/results/saved_sweep.h"
#include "sweep/results/sweeps_compared.h"
#include "sweep/telling/output_format.h"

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
