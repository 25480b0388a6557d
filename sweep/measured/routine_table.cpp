#include "sweep/measured/routine_table.h"

#include <array>
#include <tuple>
#include <utility>

#include "routines/all_routines.h"
#include "routines/placements.h"

namespace {

template <auto Routine>
uint32_t CallOnce(const char* text) {
  const auto length = static_cast<uint32_t>(Routine(text));
  // A routine may return in MMX state; for the others EMMS does nothing.
  asm volatile("emms");
  return length;
}

// `Placed`: the routine is a placement, timed by loops beside it.
template <CallConvention Convention, auto Routine, bool Placed>
RunTicks WalkTicksOf(Walk& walk, uint32_t calls, bool chained, Runs runs) {
  return chained ? MeasureWalkTicks<Convention, Routine, true, Placed>(walk, calls, runs)
                 : MeasureWalkTicks<Convention, Routine, false, Placed>(walk, calls, runs);
}

static_assert(std::tuple_size_v<decltype(kCataloguePlacements)> == kCatalogueSize,
              "a row of placements for every routine of the catalogue");

template <CallConvention Convention, auto Routine>
RoutineCalls PlacedCallsOf() {
  return {&CallOnce<Routine>, &WalkTicksOf<Convention, Routine, true>};
}

// The placements of row `Index`, each called in the routine's convention.
template <std::size_t Index, std::size_t... Placements>
auto PlacementsOf(std::index_sequence<Placements...>) {
  constexpr auto& entry = std::get<Index>(kCatalogue);
  constexpr auto& placed = std::get<Index>(kCataloguePlacements);
  return std::array<RoutineCalls, sizeof...(Placements)>{
      PlacedCallsOf<entry.facts.convention, std::get<Placements>(placed)>()...};
}

// Filled before main runs; the rows below only take where each lies.
template <std::size_t Index>
const auto kPlacementsOf = PlacementsOf<Index>(std::make_index_sequence<kPlacementCount<Index>>{});

template <std::size_t Index>
SweepRoutine Row() {
  constexpr auto& entry = std::get<Index>(kCatalogue);
  static_assert(Index == 0 || entry.facts.name == kPlacedRoutineNames[Index],
                "the placements' rows in the catalogue's order");
  return {entry.facts, &CallOnce<entry.routine>,
          &WalkTicksOf<entry.facts.convention, entry.routine, false>, kPlacementsOf<Index>};
}

template <std::size_t... Indices>
std::array<SweepRoutine, sizeof...(Indices)> Rows(std::index_sequence<Indices...>) {
  return {Row<Indices>()...};
}

const auto kSweepRoutines = Rows(std::make_index_sequence<kCatalogueSize>{});

}  // namespace

std::span<const SweepRoutine> SweepRoutines() { return kSweepRoutines; }
