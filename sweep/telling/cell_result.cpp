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

}  // namespace

CellResult CellResultOf(std::string_view routine, const Cell& cell,
                        std::span<const ForkFigures> forks) {
  std::vector<ForkCell> figures;
  for (const ForkFigures& fork : forks) {
    figures.push_back({fork.figures->repetitions, fork.figures->measurements,
                       fork.figures->impossible, fork.figures->settled, fork.scale,
                       fork.figures->pairs});
  }
  CellResult result;
  static_cast<ForkedCell&>(result) = JudgeCellAcrossForks(figures);
  result.routine = routine;
  result.length = cell.length;
  result.offset = cell.offset;
  result.calls = forks.front().figures->calls;
  return result;
}

CellResult WorkloadCellResultOf(std::string_view routine, WorkloadKey key,
                                std::span<const ForkFigures> forks) {
  CellResult result = CellResultOf(routine, Cell{}, forks);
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
      // Each of its measurements was taken beside one of the baseline's,
      // and the baseline's beside its own twin.
      cell.versus_baseline = JudgePairedChange(cell.paired, threshold, found->second->paired);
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
