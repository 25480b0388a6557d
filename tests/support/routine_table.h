// The catalogue's routines as the routine tests walk them: each routine's
// facts with a direct call in its own convention and its address for the
// ABI probe, and every placement of each. Adding a routine to the
// catalogue adds it here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "routines/all_routines.h"
#include "routines/placements.h"
#include "tests/support/read_bounds.h"

struct RoutineUnderTest {
  RoutineFacts facts;
  const void* address;  // for the ABI probe
  LengthCall call;      // a direct call in the routine's own convention
  // Which placement of the routine this is (routines/placements.h), if one.
  std::optional<std::size_t> placement{};
};

// A direct call; for a routine that leaves the processor in MMX state, the
// state is cleared before the test's own code, which may use the x87 unit,
// runs again.
template <auto Routine, bool LeavesMmxState>
uint32_t DirectCall(const char* text) {
  const auto length = static_cast<uint32_t>(Routine(text));
  if constexpr (LeavesMmxState) asm volatile("emms");
  return length;
}

template <std::size_t Index>
RoutineUnderTest UnderTest() {
  constexpr auto& entry = std::get<Index>(kCatalogue);
  return {entry.facts, reinterpret_cast<const void*>(entry.routine),
          &DirectCall<entry.routine, entry.facts.leaves_mmx_state>};
}

template <std::size_t... Indices>
std::array<RoutineUnderTest, sizeof...(Indices)> AllUnderTest(std::index_sequence<Indices...>) {
  return {UnderTest<Indices>()...};
}

// Every routine of the catalogue, in its order.
inline const std::array<RoutineUnderTest, kCatalogueSize> kRoutines =
    AllUnderTest(std::make_index_sequence<kCatalogueSize>{});

// Every placement of the routine of catalogue row `Index`.
template <std::size_t Index, std::size_t... Placements>
std::vector<RoutineUnderTest> PlacementsUnderTest(std::index_sequence<Placements...>) {
  constexpr auto& entry = std::get<Index>(kCatalogue);
  constexpr auto& placed = std::get<Index>(kCataloguePlacements);
  return {{entry.facts, reinterpret_cast<const void*>(std::get<Placements>(placed)),
           &DirectCall<std::get<Placements>(placed), entry.facts.leaves_mmx_state>, Placements}...};
}

template <std::size_t First, std::size_t... Indices>
std::vector<RoutineUnderTest> AllPlacementsUnderTest(std::index_sequence<Indices...>) {
  std::vector<RoutineUnderTest> all;
  (
      [&all] {
        const std::vector<RoutineUnderTest> placements = PlacementsUnderTest<First + Indices>(
            std::make_index_sequence<kPlacementCount<First + Indices>>{});
        all.insert(all.end(), placements.begin(), placements.end());
      }(),
      ...);
  return all;
}

// Every placement of the report's eight, and of the user's routines.
inline const std::vector<RoutineUnderTest> kPlacedBuiltInRoutines =
    AllPlacementsUnderTest<0>(std::make_index_sequence<kBuiltInRoutineCount>{});
inline const std::vector<RoutineUnderTest> kPlacedExtraRoutines =
    AllPlacementsUnderTest<kBuiltInRoutineCount>(
        std::make_index_sequence<kCatalogueSize - kBuiltInRoutineCount>{});

// The report's eight, and the routines of the user's folder.
inline std::span<const RoutineUnderTest> BuiltInRoutines() {
  return std::span(kRoutines).first(kBuiltInRoutineCount);
}
inline std::span<const RoutineUnderTest> ExtraRoutines() {
  return std::span(kRoutines).subspan(kBuiltInRoutineCount);
}
