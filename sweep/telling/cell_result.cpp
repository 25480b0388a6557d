#include "sweep/telling/cell_result.h"

CellResult CellResultOf(std::string_view routine, const Cell& cell, const CellFigures& figures) {
  CellResult result{routine,
                    cell.length,
                    cell.offset,
                    std::nullopt,
                    figures.calls,
                    {},
                    figures.measurements,
                    figures.settled,
                    JudgeCell(figures.repetitions)};
  for (const Repetition& repetition : figures.repetitions) {
    if (repetition.counts) result.ticks.push_back(repetition.ticks);
  }
  // When none counts, the judgement is of all of them, and so are these.
  if (result.ticks.empty()) {
    for (const Repetition& repetition : figures.repetitions)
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

std::string CellName(const CellResult& cell) {
  if (cell.workload) {
    return std::string(cell.routine) + "/mix:" + cell.workload->mix +
           "/footprint:" + std::to_string(cell.workload->footprint) + "/" +
           DependenceName(cell.workload->dependence);
  }
  return std::string(cell.routine) + "/len:" + std::to_string(cell.length) +
         "/offset:" + std::to_string(cell.offset);
}
