// A sweep's results as a readable table: how the sweep ran and what its
// figures mean, a row for each cell with the marks that say what its
// figures alone do not, then the summary.
#pragma once

#include <span>
#include <string>

#include "sweep/results/cell_result.h"
#include "sweep/results/sweep_context.h"

std::string FormatTable(const SweepContext& context, std::span<const CellResult> cells);
