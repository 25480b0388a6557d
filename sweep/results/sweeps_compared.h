// Two sweeps judged cell by cell: which cells both hold, each one's change
// from the old sweep's floor to the new one's, by the rules of judging.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "sweep/judging/verdict.h"
#include "sweep/results/saved_sweep.h"

struct ComparedCell {
  std::string name;  // the new sweep's name for it
  std::string routine;
  double old_floor;  // core cycles per call
  double new_floor;
  Change change;
};

// Two sweeps' cells paired by name (the system's function's two names,
// `strlen` and `lstrlenA`, as one).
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
