/*
 * Builds a constant table with one row per catalogue entry, joining its facts to two functions
 * instantiated for its routine. As the routine is a template argument, each instance names it
 * directly instead of receiving a pointer.
 */
#include "sweep/measured/routine_table.h"

#include <array>
#include <tuple>
#include <utility>

#include "routines/all_routines.h"

namespace {

template <auto Routine>
uint32_t CallOnce(const char* text) {
  const auto length = static_cast<uint32_t>(Routine(text));
  // A routine may return in MMX state; for the others EMMS does nothing.
  asm volatile("emms");
  return length;
}

template <CallConvention Convention, auto Routine>
RunTicks WalkTicksOf(Walk& walk, uint32_t calls, bool chained) {
  // The run-time flag selects one of two instances here, once, before the walk starts.
  return chained ? MeasureWalkTicks<Convention, Routine, true>(walk, calls)
                 : MeasureWalkTicks<Convention, Routine, false>(walk, calls);
}

template <std::size_t Index>
constexpr SweepRoutine Row() {
  constexpr auto& entry = std::get<Index>(kCatalogue);
  return {entry.facts, &CallOnce<entry.routine>,
          &WalkTicksOf<entry.facts.convention, entry.routine>};
}

template <std::size_t... Indices>
constexpr std::array<SweepRoutine, sizeof...(Indices)> Rows(std::index_sequence<Indices...>) {
  // Row needs its index at compile time, so an expanded index sequence takes the place of a loop
  // and keeps the catalogue's order.
  return {Row<Indices>()...};
}

constexpr auto kSweepRoutines = Rows(std::make_index_sequence<kCatalogueSize>{});

}  // namespace

std::span<const SweepRoutine> SweepRoutines() { return kSweepRoutines; }
