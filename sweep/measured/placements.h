// Which of its placements (the same code at other addresses) each process
// of a sweep measures a routine's floors at (a pair's sides meet every
// placement in turn: PlacementsOfVisit).
//
// A routine's cost can depend on where its code lies: a branchy routine's
// short texts cost up to twice as much at one address as at another, the
// same at that address in every run (address randomisation is off), so
// one address's figure is partly a figure of the address. Each fork
// measures every routine's floors at one of its placements, so that a sweep's forks
// spread each routine over its placements, and a routine's placements are
// drawn apart from every other's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sweep/measured/routine_table.h"
#include "sweep/measuring/cell_runner.h"

// The placement fork `fork` (from 1; 0 for a sweep of one process)
// measures routine `routine` at, of `count` (at least 1): the forks of each
// round of `count` (1 to count, count + 1 to 2 * count, ...) visit every
// placement once, in an order of the routine's and the round's own drawn
// from the sweep's seed and the routine's name. A sweep of one process
// measures at the first placement of the first round's order.
std::size_t PlacementOfFork(std::string_view routine, int fork, std::size_t count);

// A result of `routine` on `text` that is not `length`: where it is
// measured, or else at which of its placements (a pair's side meets every
// one); none where all give `length`.
struct WrongLength {
  uint32_t result;
  std::optional<std::size_t> placement;
};
std::optional<WrongLength> FindWrongLength(const SweepRoutine& routine, const char* text,
                                           std::size_t length);

// `routine` with its calls at its placement `index`.
SweepRoutine RoutineAtPlacement(const SweepRoutine& routine, std::size_t index);

// The runner of a cell of `routine`, calls in steps of `calls_step`: its
// runs one at a time made by `runs_of` for the routine as it is measured,
// and for each of its placements, a pair's sides meeting every one.
CellRunner PlacedRunner(const SweepRoutine& routine, uint32_t calls_step,
                        const std::function<std::function<RunTicks(uint32_t calls, Runs runs)>(
                            const SweepRoutine& placed)>& runs_of);

// `routines`, each with its calls at the placement fork `fork` measures it
// at; one without placements (the system's function) at its own address.
std::vector<SweepRoutine> PlaceRoutines(std::span<const SweepRoutine> routines, int fork);

// The placement each of a sweep's `forks` forks (one: a single process)
// measured `routine` at, in the forks' order; none for a routine without
// placements.
std::vector<std::size_t> PlacementsOfForks(const SweepRoutine& routine, std::size_t forks);
