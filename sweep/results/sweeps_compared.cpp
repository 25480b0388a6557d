/*
 * Pairs the cells of saved sweeps by their pairing names. CompareSweeps indexes the old sweep,
 * walks the new one and judges the floors of the cells found in both; CellsShared judges nothing
 * and only counts how many names all of the given sweeps hold.
 */
#include "sweep/results/sweeps_compared.h"

#include <map>
#include <optional>

#include "sweep/judging/machines.h"
#include "sweep/judging/placements.h"

Comparison CompareSweeps(const SweepFile& old_sweep, const SweepFile& new_sweep, double threshold) {
  std::map<std::string, const SweepFileCell*> old_cells;
  for (const SweepFileCell& cell : old_sweep.cells) old_cells[cell.pairing_name] = &cell;
  const Reason machines_apart = WhyMachinesApart(old_sweep.machine, new_sweep.machine);
  Comparison comparison;
  for (const SweepFileCell& cell : new_sweep.cells) {
    const auto old_cell = old_cells.find(cell.pairing_name);
    if (old_cell == old_cells.end()) continue;
    // Identical code at two placements may differ by more than the
    // threshold: no change within that is the code's.
    const std::optional<double> spreads[] = {old_cell->second->placement_spread,
                                             cell.placement_spread};
    // Applied from the inside out: the floors are judged first, then the placements' spreads are
    // weighed, and the reason the machines are apart, the same for the whole sweep, comes last.
    const Change change =
        ForMachinesApart(WithPlacement(JudgeChange(old_cell->second->floor, cell.floor, threshold),
                                       threshold, spreads),
                         machines_apart);
    comparison.cells.push_back(
        {cell.name, cell.routine, old_cell->second->floor.floor, cell.floor.floor, change});
  }
  // A sweep file holds no two cells that pair as one (ReadSweepFile).
  comparison.left_out =
      old_sweep.cells.size() + new_sweep.cells.size() - 2 * comparison.cells.size();
  return comparison;
}

SharedCells CellsShared(std::span<const SweepFile> sweeps) {
  std::map<std::string, std::size_t> holders;
  for (const SweepFile& sweep : sweeps) {
    for (const SweepFileCell& cell : sweep.cells) ++holders[cell.pairing_name];
  }
  SharedCells cells;
  // Of three sweeps, a name counted 3 times is shared; one counted once or twice is left out.
  for (const auto& [name, count] : holders)
    ++(count == sweeps.size() ? cells.shared : cells.left_out);
  return cells;
}
