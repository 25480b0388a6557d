/*
 * Picks the address at which each process measures a routine, and builds the runners that call it
 * there and at its other placements. The choice is a pure function of name, process number and
 * placement count, so forks agree without communicating, and PlacementsOfForks can work out
 * afterwards what PlaceRoutines chose in each.
 */
#include "sweep/measured/placements.h"

#include <cstdint>
#include <numeric>
#include <random>

#include "sweep/basics/seeded_draws.h"

namespace {

// FNV-1a: a routine's name as a number, the same on every system and in
// every build, whatever other routines the build holds.
uint64_t NameHash(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : name) {
    // Without the cast, a byte above 127 would be sign-extended where char is signed, and the hash
    // would differ between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::size_t PlacementOfFork(std::string_view routine, int fork, std::size_t count) {
  // Process 0 shares visit 0 with fork 1. With 4 placements, fork 6 is visit 5: round 1, second
  // entry of that round's order.
  const std::size_t visit = fork > 0 ? static_cast<std::size_t>(fork - 1) : 0;
  const uint64_t round = visit / count;
  const uint64_t name = NameHash(routine);
  // A seed_seq keeps only the low 32 bits of each value, so the name's hash goes in as two halves.
  std::seed_seq seed{uint64_t{kSweepSeed}, name & 0xFFFFFFFF, name >> 32, round};
  std::mt19937_64 generator(seed);
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Fisher-Yates with the exactly specified draws of seeded_draws.h.
  for (std::size_t i = count; i > 1; --i) {
    std::swap(order[i - 1], order[static_cast<std::size_t>(UniformBelow(generator, i))]);
  }
  return order[visit % count];
}

std::vector<std::size_t> PlacementsOfForks(const SweepRoutine& routine, std::size_t forks) {
  std::vector<std::size_t> placements;
  if (routine.placements.empty()) return placements;
  for (std::size_t fork = 0; fork < forks; ++fork) {
    // Three forks have the numbers 1, 2 and 3; a lone process has 0, the number PlaceRoutines is
    // given when there is no fork.
    const int index = forks == 1 ? 0 : static_cast<int>(fork) + 1;
    placements.push_back(PlacementOfFork(routine.facts.name, index, routine.placements.size()));
  }
  return placements;
}

std::optional<WrongLength> FindWrongLength(const SweepRoutine& routine, const char* text,
                                           std::size_t length) {
  const uint32_t result = routine.length(text);
  if (result != length) return WrongLength{result, std::nullopt};
  for (std::size_t placement = 0; placement < routine.placements.size(); ++placement) {
    const uint32_t placed = routine.placements[placement].length(text);
    if (placed != length) return WrongLength{placed, placement};
  }
  return std::nullopt;
}

SweepRoutine RoutineAtPlacement(const SweepRoutine& routine, std::size_t index) {
  // The copy keeps the whole list of placements, so a placed routine can still be run at the
  // others. `index` is not checked against that list.
  SweepRoutine placed = routine;
  placed.length = routine.placements[index].length;
  placed.walk_ticks = routine.placements[index].walk_ticks;
  placed.placement = index;
  return placed;
}

CellRunner PlacedRunner(const SweepRoutine& routine, uint32_t calls_step,
                        const std::function<std::function<RunTicks(uint32_t calls, Runs runs)>(
                            const SweepRoutine& placed)>& runs_of) {
  const std::function<RunTicks(uint32_t calls, Runs runs)> runs = runs_of(routine);
  CellRunner runner{CellRunner::BothRuns(runs), calls_step, routine.facts.convention, runs};
  // Entry i of placed_parts belongs to placement i, so with 3 placements `runs_of` is called 4
  // times, the first for the routine as it stands.
  for (std::size_t placement = 0; placement < routine.placements.size(); ++placement) {
    runner.placed_parts.push_back(runs_of(RoutineAtPlacement(routine, placement)));
  }
  runner.placement = routine.placement;
  return runner;
}

std::vector<SweepRoutine> PlaceRoutines(std::span<const SweepRoutine> routines, int fork) {
  std::vector<SweepRoutine> placed;
  placed.reserve(routines.size());
  for (const SweepRoutine& routine : routines) {
    // Order and size are kept, so an index into `routines` means the same routine in the result.
    // The test for no placements also keeps a count of 0 from PlacementOfFork, which divides by
    // it.
    placed.push_back(routine.placements.empty()
                         ? routine
                         : RoutineAtPlacement(routine, PlacementOfFork(routine.facts.name, fork,
                                                                       routine.placements.size())));
  }
  return placed;
}
