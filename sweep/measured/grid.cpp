/*
 * Crosses routines, offsets and lengths into a flat list of cells, then checks and measures those
 * cells. A cell's position in that list is its identity: runners come out in the same order, and
 * baseline partners are indices into it. Every runner places its text and fills the one shared
 * walk array at the start of each run, so runs may alternate between cells but must not overlap.
 */
#include "sweep/measured/grid.h"

#include <map>

#include <algorithm>

#include "harness/roster.h"
#include "sweep/measured/placements.h"
#include "sweep/measured/text_area.h"

std::vector<std::size_t> DefaultLengths() {
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 64; ++length) lengths.push_back(length);
  // Quarter steps: octave 64 adds 80, 96, 112 and 128, and octave 2048 ends at 4096. Starting at
  // step 1 keeps each octave's first length, already in the list, from coming twice.
  for (std::size_t octave = 64; octave < 4096; octave *= 2) {
    for (std::size_t step = 1; step <= 4; ++step) lengths.push_back(octave + octave * step / 4);
  }
  lengths.push_back(kShortTextLength);
  std::sort(lengths.begin(), lengths.end());
  return lengths;
}

std::vector<std::size_t> DefaultOffsets() { return {0, 1, 4, 7}; }

std::vector<Cell> BuildGrid(std::span<const SweepRoutine> routines,
                            std::span<const std::size_t> routine_indices,
                            std::span<const std::size_t> lengths,
                            std::span<const std::size_t> offsets) {
  std::vector<Cell> cells;
  for (const std::size_t routine : routine_indices) {
    for (const std::size_t offset : offsets) {
      if (offset % routines[routine].facts.start_alignment != 0) continue;
      for (const std::size_t length : lengths) cells.push_back({routine, length, offset});
    }
  }
  return cells;
}

uint64_t GridCellCount(std::span<const SweepRoutine> routines,
                       std::span<const std::size_t> routine_indices, std::size_t lengths,
                       std::span<const std::size_t> offsets) {
  // The offset test must stay the same as BuildGrid's, or the count and the grid would disagree.
  // The sum is 64 bits wide, so that it does not wrap where std::size_t has 32.
  uint64_t cells = 0;
  for (const std::size_t routine : routine_indices) {
    for (const std::size_t offset : offsets) {
      if (offset % routines[routine].facts.start_alignment == 0) cells += lengths;
    }
  }
  return cells;
}

std::optional<WrongResult> FindWrongResult(std::span<const SweepRoutine> routines,
                                           std::span<const Cell> cells) {
  for (const Cell& cell : cells) {
    const char* const text = PlaceText(cell.length, cell.offset);
    if (const std::optional<WrongLength> wrong =
            FindWrongLength(routines[cell.routine], text, cell.length)) {
      return WrongResult{cell, wrong->result, wrong->placement};
    }
  }
  return std::nullopt;
}

namespace {

// The grid's walk: this many entries, all naming the cell's text, so that
// its branch back to the start is taken as seldom as in a workload's long
// sequence (a sequence of one entry would take it on every call: another
// loop). Small enough to stay in the nearest cache beside the text.
constexpr std::size_t kGridWalkEntries = 256;
const char* GridWalk[kGridWalkEntries];

}  // namespace

std::vector<CellRunner> GridRunners(std::span<const SweepRoutine> routines,
                                    std::span<const Cell> cells) {
  std::vector<CellRunner> runners;
  runners.reserve(cells.size());
  for (const Cell& cell : cells) {
    // The runs of the cell with its routine as `placed` calls it.
    runners.push_back(PlacedRunner(routines[cell.routine], 1, [cell](const SweepRoutine& placed) {
      // Both captures are copies because the runner outlives them: `placed` may be a temporary
      // made for one placement, gone once PlacedRunner has called this lambda.
      return [placed, cell](uint32_t calls, Runs which) {
        const char* const text = PlaceText(cell.length, cell.offset);
        // Refilled on every run, since the run before may have been another cell's and left its
        // text here. As all entries are alike, any number of calls does the same work, which is
        // why the calls step is 1.
        for (const char*& entry : GridWalk) entry = text;
        Walk walk{GridWalk, GridWalk + kGridWalkEntries, GridWalk, 0, text};
        return CheckedWalkTicks(placed, walk, calls, false, which);
      };
    }));
  }
  return runners;
}

std::vector<std::optional<std::size_t>> BaselineCells(std::span<const Cell> cells,
                                                      std::size_t baseline) {
  std::map<std::pair<std::size_t, std::size_t>, std::size_t> baseline_cells;
  // A pass of its own, because a routine listed before the baseline needs the index of a cell that
  // comes later.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].routine == baseline) baseline_cells[{cells[i].length, cells[i].offset}] = i;
  }
  std::vector<std::optional<std::size_t>> partners(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const auto found = baseline_cells.find({cells[i].length, cells[i].offset});
    if (found != baseline_cells.end()) partners[i] = found->second;
  }
  return partners;
}
