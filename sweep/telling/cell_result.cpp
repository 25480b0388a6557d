#include "sweep/telling/cell_result.h"

#include <map>
#include <tuple>

namespace {

// What a cell measured, whichever routine measured it: a grid's length and
// offset, or a workload's mix, footprint, dependence and kind of start (an
// aligned-only routine's texts all start at offset 0).
using WhatMeasured = std::tuple<std::size_t, std::size_t, std::string, std::size_t, int, bool>;

WhatMeasured WhatItMeasured(const CellResult& cell) {
  if (!cell.workload) return {cell.length, cell.offset, "", 0, 0, false};
  return {0,
          0,
          cell.workload->mix,
          cell.workload->footprint,
          static_cast<int>(cell.workload->dependence),
          cell.workload->aligned_starts};
}

// A cell's floor as the verdict rule takes it. Both cells are of one
// sweep, so ticks at its fastest clock compare as core cycles would.
FloorEvidence EvidenceOf(const CellResult& cell) {
  return {cell.judgement.summary.min, cell.judgement.confirmed, cell.settled,
          cell.judgement.levels};
}

}  // namespace

CellResult CellResultOf(std::string_view routine, const Cell& cell, const CellFigures& figures) {
  CellResult result{routine,
                    cell.length,
                    cell.offset,
                    std::nullopt,
                    figures.calls,
                    {},
                    figures.measurements,
                    figures.impossible,
                    figures.settled,
                    JudgeCell(figures.repetitions),
                    false,
                    std::nullopt};
  // When none counts, the judgement is of all of them, and so are these.
  for (const Repetition& repetition : CountingOrAll(figures.repetitions)) {
    result.ticks.push_back(repetition.ticks);
  }
  return result;
}

CellResult WorkloadCellResultOf(std::string_view routine, WorkloadKey key,
                                const CellFigures& figures) {
  CellResult result = CellResultOf(routine, Cell{}, figures);
  result.workload = std::move(key);
  return result;
}

void CompareWithBaseline(std::vector<CellResult>& cells, std::string_view baseline,
                         double threshold) {
  std::map<WhatMeasured, const CellResult*> baseline_cells;
  for (const CellResult& cell : cells) {
    if (cell.routine == baseline) baseline_cells[WhatItMeasured(cell)] = &cell;
  }
  for (CellResult& cell : cells) {
    cell.is_baseline = cell.routine == baseline;
    if (cell.is_baseline) continue;
    const auto found = baseline_cells.find(WhatItMeasured(cell));
    if (found != baseline_cells.end()) {
      cell.versus_baseline = JudgeChange(EvidenceOf(*found->second), EvidenceOf(cell), threshold);
    }
  }
}

std::string CellName(const CellResult& cell) {
  if (cell.workload) {
    return std::string(cell.routine) + "/mix:" + cell.workload->mix +
           "/footprint:" + std::to_string(cell.workload->footprint) + "/" +
           DependenceName(cell.workload->dependence);
  }
  return std::string(cell.routine) + "/len:" + std::to_string(cell.length) +
         "/offset:" + std::to_string(cell.offset);
}
