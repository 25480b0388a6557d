#include "sweep/results/cell_result.h"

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

std::optional<double> SpreadOf(const CellResult& cell) {
  return SpreadOverPlacements(cell.placements);
}

CellResult CellResultOf(std::string_view routine, const Cell& cell,
                        std::span<const ForkFigures> forks,
                        std::span<const std::size_t> fork_placements) {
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
  result.fork_placements.assign(fork_placements.begin(), fork_placements.end());
  if (!fork_placements.empty()) {
    std::vector<std::size_t> placements_of_floors;
    for (const std::size_t fork : result.forks_of_floors) {
      placements_of_floors.push_back(fork_placements[fork]);
    }
    result.placements = JudgePlacements(result.fork_floors, placements_of_floors);
  }
  return result;
}

CellResult WorkloadCellResultOf(std::string_view routine, WorkloadKey key,
                                std::span<const ForkFigures> forks,
                                std::span<const std::size_t> fork_placements) {
  CellResult result = CellResultOf(routine, Cell{}, forks, fork_placements);
  result.workload = std::move(key);
  return result;
}

void CompareWithBaseline(std::vector<CellResult>& cells, std::string_view baseline,
                         double threshold) {
  std::map<WhatMeasured, const CellResult*> baseline_cells;
  // The baseline's measurements were taken beside its own twin: its cells
  // together say how far identical code strays in the run.
  std::vector<std::optional<PairedRatio>> twin_cells;
  for (CellResult& cell : cells) {
    cell.is_baseline = cell.routine == baseline;
    if (!cell.is_baseline) continue;
    twin_cells.push_back(cell.paired);
    baseline_cells[WhatItMeasured(cell)] = &cell;
  }
  const std::optional<PooledTwin> twin = PoolTwin(twin_cells);
  for (CellResult& cell : cells) {
    if (cell.is_baseline && twin) cell.twin_noise = twin->noise;
  }
  for (CellResult& cell : cells) {
    if (cell.is_baseline) continue;
    const auto found = baseline_cells.find(WhatItMeasured(cell));
    if (found != baseline_cells.end()) {
      // Each of its measurements was taken beside one of the baseline's.
      cell.versus_baseline = JudgePairedChange(cell.paired, threshold, twin);
      // Its pairs as judged, the twin's lean taken out.
      cell.paired = cell.versus_baseline->paired;
      cell.versus_baseline->change =
          WithFloors(cell.versus_baseline->change, threshold, cell.judgement.summary.min,
                     found->second->judgement.summary.min);
      // Its pairs met both routines at their placements in turn, matched,
      // so a `same` over them stands; a change within what placement did
      // to either side does not.
      const PlacedChange placed =
          PairedChangeBeyondPlacement(cell.versus_baseline->change, threshold,
                                      cell.paired_placements, cell.placements,
                                      found->second->placements);
      cell.versus_baseline->change = placed.change;
      cell.versus_baseline->placement_spread = placed.spread;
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
