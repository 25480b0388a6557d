// The sweep's grid: which routine is measured on which text length and
// start offset, and how a grid cell is measured (on the text area's
// texts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sweep/measured/routine_table.h"
#include "sweep/measured/texts.h"
#include "sweep/measuring/passes.h"

// Every length from 0 to 64, then four steps per doubling up to 4096, with
// the report's 191 and 1024 among them.
std::vector<std::size_t> DefaultLengths();

// The report's start offsets: 0, 1, 4 and 7.
std::vector<std::size_t> DefaultOffsets();

// One measured combination: routines[routine] on a text of `length`
// characters that starts `offset` bytes past a 16-byte boundary.
struct Cell {
  std::size_t routine;
  std::size_t length;
  std::size_t offset;
};

// The most cells a grid may have. In a long sweep each cell keeps up to
// 16 KiB of measurements, and while the JSON is written some 30 KB more:
// 16,384 cells take some 750 MB at most, within the 2 GiB a 32-bit process
// can count on everywhere (Windows gives it no more), with room for the
// texts and the program. The default grid is 2,340 cells, and at every
// offset 8,820.
inline constexpr std::size_t kMostGridCells = 16384;

// The cells for the routines with the given indices (in that order), each
// at every offset it accepts (the aligned-only routines at offset 0 alone)
// and every length: routine by routine, offsets ascending, lengths
// ascending.
std::vector<Cell> BuildGrid(std::span<const SweepRoutine> routines,
                            std::span<const std::size_t> routine_indices,
                            std::span<const std::size_t> lengths,
                            std::span<const std::size_t> offsets);

// How many cells BuildGrid makes of these routines at `lengths` lengths
// and these offsets, counted without making them.
uint64_t GridCellCount(std::span<const SweepRoutine> routines,
                       std::span<const std::size_t> routine_indices, std::size_t lengths,
                       std::span<const std::size_t> offsets);

// A routine's result that is not the length of the cell's text, and at
// which of its placements, if at one other than the one it is measured at.
struct WrongResult {
  Cell cell;
  uint32_t result;
  std::optional<std::size_t> placement{};
};

// Calls every cell's routine once on its text, as it is measured and at
// each of its placements (a pair's side meets every one); the first wrong
// result, if any.
std::optional<WrongResult> FindWrongResult(std::span<const SweepRoutine> routines,
                                           std::span<const Cell> cells);

// For each of `cells`, the cell of the routine `baseline` (an index into
// the routine table) that measures the same text: the baseline's own cells
// their own, the others' that of the same length and offset, if the
// baseline measured one.
std::vector<std::optional<std::size_t>> BaselineCells(std::span<const Cell> cells,
                                                      std::size_t baseline);

// The runners of a grid's cells, each measuring its routine on its text
// (PlaceText), the walk's stack against the text; they refer to
// `routines`, which must outlive them.
std::vector<CellRunner> GridRunners(std::span<const SweepRoutine> routines,
                                    std::span<const Cell> cells);
