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
  return {cell.judgement.summary.min, cell.judgement.confirmed, cell.settled, cell.judgement.levels,
          cell.fork_floors, cell.forks_of_floors};
}

// Whether most of a fork's measurements of a cell were impossible: then
// the few that were not came from the same faulty reading, only less far
// below a call, and the fork gives no floor of the cell. (Over 16 MiB,
// `strlen64Tavex` on independent calls was refused in 11 to 15 of 18
// measurements in each of three runs, and the rest made floors of 2.9 and
// 3.7 cycles a call where a loaded host's runs gave 35 to 85.)
bool MostlyImpossible(const CellFigures& figures) {
  return figures.impossible * 2 > figures.measurements;
}

}  // namespace

CellResult CellResultOf(std::string_view routine, const Cell& cell,
                        std::span<const ForkFigures> forks) {
  CellResult result{routine, cell.length, cell.offset, std::nullopt, forks.front().figures->calls,
                    {},      0,           0,           true,         {},
                    false,   std::nullopt};
  // Each fork's repetitions at the sweep's clock, their passes told apart
  // by fork; and its floor.
  std::vector<Repetition> pooled;
  for (std::size_t fork = 0; fork < forks.size(); ++fork) {
    const CellFigures& figures = *forks[fork].figures;
    result.measurements += figures.measurements;
    result.impossible += figures.impossible;
    if (MostlyImpossible(figures)) continue;
    std::vector<Repetition> scaled = figures.repetitions;
    for (Repetition& repetition : scaled) {
      repetition.ticks *= forks[fork].scale;
      repetition.pass += static_cast<int64_t>(fork) << 40;
    }
    // Nor does one all of whose measurements of the cell were impossible.
    if (!scaled.empty()) {
      result.fork_floors.push_back(Floor(scaled));
      result.forks_of_floors.push_back(fork);
    }
    result.settled = result.settled && figures.settled;
    // When none counts, the judgement is of all of them, and so are these.
    for (Repetition repetition : CountingOrAll(scaled)) {
      repetition.counts = true;  // of those each fork's judgement takes
      pooled.push_back(repetition);
    }
  }
  for (const Repetition& repetition : pooled) result.ticks.push_back(repetition.ticks);
  if (result.fork_floors.empty()) {
    // No possible measurement at all: a floor of no cost, unconfirmed,
    // which no verdict and no mean takes.
    result.judgement = JudgeCell({});
    return result;
  }
  if (forks.size() == 1) {
    result.judgement = JudgeCell(forks.front().figures->repetitions);
    result.fork_median = result.fork_floors.front();
    result.states = {{result.fork_floors.front(), 1}};
    return result;
  }
  if (result.fork_floors.size() == 1) {
    // One fork's floor of several is no floor another process met.
    result.judgement = JudgeCell(pooled);
    result.judgement.confirmed = false;
    result.settled = false;
    result.fork_median = result.fork_floors.front();
    result.states = {{result.fork_floors.front(), 1}};
    return result;
  }
  const AcrossForks across = JudgeAcrossForks(result.fork_floors);
  // The floor is the forks' (JudgeAcrossForks): a repetition below it (of a
  // fork's lone low floor, or below the middle of the floor's state) is no
  // cost the machine gives again, and does not count.
  result.ticks.clear();
  for (Repetition& repetition : pooled) {
    repetition.counts = repetition.ticks >= across.floor;
    if (repetition.counts) result.ticks.push_back(repetition.ticks);
  }
  result.judgement = JudgeCell(pooled);
  result.judgement.confirmed = across.confirmed;
  // Across forks, a floor that a second process met again is as settled as
  // the machine lets it be: a fork's own settling only decides how long that
  // fork measures, and a fork of a few seconds seldom settles every cell,
  // so that the forks' "all settled" would call most cells of any forked
  // sweep unsettled and warn on every one.
  result.settled = across.confirmed;
  // Its levels are the states from the floor's up.
  result.judgement.levels.clear();
  for (const State& state : across.states) {
    if (state.floor >= across.floor) result.judgement.levels.push_back(state.floor);
  }
  result.fork_median = across.median;
  result.states = across.states;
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
      // Each fork measured both: the forks pair.
      cell.versus_baseline =
          JudgeChange(EvidenceOf(*found->second), EvidenceOf(cell), threshold, Forks::Paired);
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
